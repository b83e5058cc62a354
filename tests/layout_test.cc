#include "layout.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "chars.h"

namespace {

// Rows of `text` laid out `columns` wide, as the offsets where each row begins, and the end.
struct Laid {
  std::vector<size_t> starts;
  Cell end;
  bool full;
};
Laid LayOut(std::string_view text, size_t columns, const TerminalWidths& widths = {}) {
  Layout layout(columns, widths);
  layout.Update(text, 0);
  Laid laid{{}, layout.end(), layout.ends_full()};
  for (size_t row = 0; row <= layout.RowOf(text.size()); ++row) {
    laid.starts.push_back(layout.RowStart(row));
  }
  return laid;
}

TEST(Layout, WrapsAsATerminalDoes) {
  // Ten columns: "ab" and four wide characters fill the first row.
  Laid laid = LayOut("ab中中中中中", 10);
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 14}));
  EXPECT_EQ(laid.end, (Cell{1, 2}));
  // A wide character that does not fit in the last column goes to the next row.
  laid = LayOut("abcd中", 5);
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 4}));
  EXPECT_EQ(laid.end, (Cell{1, 2}));
  // A full last row puts the end at the start of the next one.
  laid = LayOut("abcde", 5);
  EXPECT_TRUE(laid.full);
  EXPECT_EQ(laid.end, (Cell{1, 0}));
  // A zero-width character after a full row stays with the character before it.
  laid = LayOut(
      "abcde\xcc\x81"
      "f",
      5);
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 7}));
  EXPECT_EQ(laid.end, (Cell{1, 1}));
}

// A cluster is placed whole, in as many columns as the terminal gives it: Unicode's defaults
// first, then what the terminal was found to do.
TEST(Layout, PlacesClustersWholeAsTheTerminalDrawsThem) {
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  Laid laid = LayOut("ab" + family + "c", 4);
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 20}));  // "ab" and the family fill a row
  EXPECT_EQ(laid.end, (Cell{1, 1}));
  TerminalWidths libvterm_like;
  libvterm_like.Learn(family, 6);  // each emoji in two columns, the joiners in none
  laid = LayOut("ab" + family + "c", 10, libvterm_like);
  EXPECT_EQ(laid.end, (Cell{0, 9}));
  laid = LayOut("\u201C中\u201D", 10);  // “中”: ambiguous characters narrow by default
  EXPECT_EQ(laid.end, (Cell{0, 4}));
  TerminalWidths cjk;
  cjk.Learn("\u2026", 2);
  laid = LayOut("\u201C中\u201D", 10, cjk);
  EXPECT_EQ(laid.end, (Cell{0, 6}));
}

// Where the terminal draws a kind of cluster as its characters (tmux, GNU screen and xterm.js
// draw an emoji with a skin tone as two emoji), it wraps them apart, and the layout does too.
TEST(Layout, AClusterDrawnAsItsCharactersWrapsAsTheyDo) {
  const std::string thumbs = "\U0001F44D\U0001F3FD";  // 👍🏽
  const std::string text = "abcdefgh" + thumbs + "xyz";
  TerminalWidths unicode;
  Laid laid = LayOut(text, 10, unicode);  // one wide character: it ends the first row
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 16}));
  EXPECT_EQ(laid.end, (Cell{1, 3}));
  TerminalWidths tmux_like;
  tmux_like.Learn(thumbs, 4);
  Layout layout(10, tmux_like);
  layout.Update(text, 0);
  EXPECT_EQ(layout.RowStart(1), 12u);  // 👍 ends the first row, 🏽 begins the second
  EXPECT_EQ(layout.CellOf(text, 8), (Cell{0, 8}));
  EXPECT_EQ(layout.CellOf(text, 16), (Cell{1, 2}));
  EXPECT_EQ(layout.end(), (Cell{1, 5}));
  // A family in a window two columns wide: one emoji a row.
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
  tmux_like.Learn(family, 6);
  laid = LayOut(family, 2, tmux_like);
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 7, 14}));
  // One emoji: wide by Unicode 9 and later, narrow by older tables; asked about.
  EXPECT_TRUE(unicode.Unsure("\U0001F600"));
  EXPECT_EQ(unicode.Width("\U0001F600"), 2);
  TerminalWidths unicode6;
  unicode6.Learn("\U0001F600", 1);
  EXPECT_EQ(LayOut("\U0001F600\U0001F680a", 10, unicode6).end, (Cell{0, 3}));
  EXPECT_EQ(LayOut("\u4E2D", 10, unicode6).end, (Cell{0, 2}));  // Han is no emoji
}

TEST(Layout, GivesEachOffsetItsCell) {
  const std::string text = "ab中cd";  // columns 4: "ab中" | "cd"
  TerminalWidths widths;
  Layout layout(4, widths);
  layout.Update(text, 0);
  EXPECT_EQ(layout.CellOf(text, 0), (Cell{0, 0}));
  EXPECT_EQ(layout.CellOf(text, 2), (Cell{0, 2}));
  EXPECT_EQ(layout.CellOf(text, 5), (Cell{1, 0}));
  EXPECT_EQ(layout.CellOf(text, 6), (Cell{1, 1}));
  EXPECT_EQ(layout.CellOf(text, 7), (Cell{1, 2}));
}

// Relaying out from an edit gives the same rows as laying the whole text out afresh, whatever the
// edit: that is what lets a key redraw only from its row on.
TEST(Layout, RelaidOutFromAnEditMatchesAFreshLayout) {
  const std::string_view pieces[] = {"a",          "中",     "\xcc\x81",   "bc",     "\xff",
                                     "文字",       "\u200D", "\U0001F469", "\uFE0F", "\U0001F1E8",
                                     "\U0001F3FD", "\u201C", "\u1100",     "\u1161"};
  TerminalWidths widths;
  widths.Learn("\u201C", 2);  // ambiguous characters wide, as CJK terminals draw them
  widths.Learn("\U0001F469\u200D\U0001F469", 4);
  widths.Learn("\U0001F469\U0001F3FD", 4);  // both drawn as their characters, as tmux does
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 2000; ++round) {
    const size_t columns = 1 + next(9);
    std::string text;
    for (uint32_t i = next(30); i > 0; --i) {
      text += pieces[next(std::size(pieces))];
    }
    Layout incremental(columns, widths);
    incremental.Update(text, 0);
    // Cut the text at a character boundary and put something else there.
    size_t at = next(static_cast<uint32_t>(text.size() + 1));
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
      --at;
    }
    text = text.substr(0, at) + std::string(pieces[next(std::size(pieces))]) +
           text.substr(at + (at < text.size() ? DecodeRune(text.substr(at)).size : 0));
    incremental.Update(text, at);
    Layout fresh(columns, widths);
    fresh.Update(text, 0);
    ASSERT_EQ(incremental.end(), fresh.end()) << testing::PrintToString(text) << " " << columns;
    for (size_t row = 0; row <= fresh.RowOf(text.size()); ++row) {
      ASSERT_EQ(incremental.RowStart(row), fresh.RowStart(row)) << testing::PrintToString(text);
    }
  }
}

}  // namespace
