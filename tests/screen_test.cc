#include "screen.h"

#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "chars.h"
#include "model_screen.h"
#include "preview.h"
#include "typing.h"

namespace {

// A key of the random checks: one of `texts` two times in three, else one of `kinds`.
Key RandomKey(std::mt19937& random, std::span<const char* const> texts,
              std::span<const Key::Kind> kinds) {
  Key key;
  if (random() % 3 > 0) {
    key.kind = Key::Kind::kText;
    key.text = texts[random() % texts.size()];
    key.size = key.text.size();
  } else {
    key.kind = kinds[random() % kinds.size()];
  }
  return key;
}

// Applies `key`, draws what the screen sends on `terminal`, and lays the line out afresh.
Layout Edit(const Key& key, LineBuffer* buffer, Screen* screen, ModelScreen* terminal,
            const TerminalWidths& widths) {
  screen->Refresh(*buffer, buffer->Apply(key));
  terminal->Draw(screen->TakeOutput());
  Layout layout(screen->columns(), widths, buffer->answer_start());
  layout.Update(buffer->line(), 0);
  return layout;
}

// The rows `layout` gives the buffer's line, each without its trailing blanks.
std::vector<std::string> LayoutRows(const LineBuffer& buffer, const Layout& layout) {
  std::vector<std::string> rows;
  const std::string_view line = buffer.line();
  for (size_t r = 0; r < layout.rows(); ++r) {
    const size_t end = r + 1 < layout.rows() ? layout.RowStart(r + 1) : line.size();
    const std::string row(line.substr(layout.RowStart(r), end - layout.RowStart(r)));
    rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
  }
  return rows;
}

// A text that ends exactly at a row's end leaves the cursor at the start of the next row, as
// Enter's echo would; the next character is written from the full row's last one, across its
// end, so a terminal that rewraps its lines knows the rows belong together.
TEST(Screen, AFullLastRowAndTheCharacterAfterIt) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(10, widths, buffer.answer_start());
  screen.Start(buffer);
  EXPECT_EQ(screen.TakeOutput(), "> ");
  size_t changed = std::string::npos;
  Type(&buffer, "abcdefgh", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "abcdefgh\r\n");
  changed = std::string::npos;
  Type(&buffer, "i", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "\x1b[A\x1b[9Chi");
  screen.Finish(buffer);
  EXPECT_EQ(screen.TakeOutput(), "\r\n");
}

TEST(Screen, OnlyTheCursorMovesWhenNothingChanged) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(10, widths, buffer.answer_start());
  size_t changed = std::string::npos;
  Type(&buffer, "abc", &changed);
  screen.Start(buffer);
  (void)screen.TakeOutput();
  Key home;
  home.kind = Key::Kind::kHome;
  screen.Refresh(buffer, buffer.Apply(home));
  EXPECT_EQ(screen.TakeOutput(), "\b\b\b");
}

// A change is drawn as the difference between what the terminal shows and what it should: the
// bytes each common edit writes.
TEST(Screen, WritesOnlyWhatAnEditChanged) {
  const Key::Kind kText = Key::Kind::kText;
  static const struct {
    const char* before;  // typed, then the cursor moved left by `left` clusters
    int left;
    Key::Kind kind;
    const char* text;
    const char* want;
  } kCases[] = {
      {"ab", 0, kText, "c", "c"},                               // typed at the end
      {"ab", 0, kText, "\u4E2D", "\u4E2D"},                     // a wide one
      {"abc", 2, kText, "x", "xbc\b\b"},                        // in the middle
      {"abc", 0, Key::Kind::kBackspace, "", "\b\x1b[K"},        // at the end
      {"a\u4E2D", 0, Key::Kind::kBackspace, "", "\b\b\x1b[K"},  // a wide one
      {"abc", 1, Key::Kind::kBackspace, "", "\bc\x1b[K\b"},     // in the middle
      {"abc", 0, Key::Kind::kLeft, "", "\b"},
      {"a\u4E2D", 0, Key::Kind::kLeft, "", "\b\b"},
      {"abcdefg", 0, Key::Kind::kHome, "", "\x1b[7D"},  // shorter than 7 "\b"
      {"abc", 3, Key::Kind::kEnd, "", "\x1b[3C"},
      {"ab cd", 0, Key::Kind::kKillWord, "", "\b\b\x1b[K"},
      {"e", 0, kText, "\u0301", "\be\u0301"},  // a mark joins the cluster: written with it
      // A wide character that no longer fits in the row goes to the next one: the rows from the
      // one before are drawn whole, from its last character, across its end.
      {"abcdefg", 0, kText, "\u4E2D", "\r\x1b[C\x1b[J\r> abcdefg\u4E2D"},
      // A row fewer: erased to the screen's end.
      {"abcdefg\u4E2D", 0, Key::Kind::kBackspace, "", "\x1b[A\x1b[7C\x1b[J"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.before)) + " " +
                 std::to_string(static_cast<int>(c.kind)));
    LineBuffer buffer("> ");
    TerminalWidths widths;
    Screen screen(10, widths, buffer.answer_start(), 10);
    size_t changed = std::string::npos;
    Type(&buffer, c.before, &changed);
    Key key;
    key.kind = Key::Kind::kLeft;
    for (int i = 0; i < c.left; ++i) {
      buffer.Apply(key);
    }
    screen.Start(buffer);
    (void)screen.TakeOutput();
    key.kind = c.kind;
    key.text = c.text;
    key.size = key.text.size();
    screen.Refresh(buffer, buffer.Apply(key));
    const Frame frame = screen.TakeFrame();
    EXPECT_EQ(frame.bytes, c.want);
  }
}

// Under the subject, the header's preview rewrites only its count and what changed of its end.
TEST(Screen, ThePreviewRewritesOnlyWhatChanged) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(40, widths, buffer.answer_start(), 10);
  screen.Preview("fix(ui): ");
  size_t changed = std::string::npos;
  Type(&buffer, "abcdefgh", &changed);
  screen.Start(buffer);
  EXPECT_EQ(
      screen.TakeOutput(),
      "> abcdefgh\r\n\x1b[K\x1b[2m[17/50]\x1b[m \x1b[2mfix(ui): abcdefgh\x1b[m\x1b[A\x1b[15D");
  changed = std::string::npos;
  Type(&buffer, "i", &changed);
  screen.Refresh(buffer, changed);
  Frame frame = screen.TakeFrame();
  EXPECT_EQ(frame.bytes, "i\x1b[B\x1b[9D\x1b[2m8\x1b[22Ci\x1b[m\x1b[A\x1b[15D");
  EXPECT_TRUE(frame.redraws);  // three runs
  // Blanks at the end are trimmed from the header: the preview stays as it is.
  Type(&buffer, " ", &changed);
  screen.Refresh(buffer, changed);
  frame = screen.TakeFrame();
  EXPECT_EQ(frame.bytes, " ");
  EXPECT_FALSE(frame.redraws);
}

// Random edits of an answer with a preview under it, drawn as differences on a model terminal:
// after each, the screen shows the rows of the layout and the preview, nothing else.
TEST(Screen, DifferencesKeepTheScreenAsTheLayoutThroughRandomEdits) {
  for (const size_t columns : {6, 9, 13}) {
    for (unsigned seed = 0; seed < 100; ++seed) {
      SCOPED_TRACE(std::to_string(columns) + " columns, seed " + std::to_string(seed));
      std::mt19937 random(seed);
      constexpr size_t kRows = 30;
      ModelScreen terminal(static_cast<int>(columns), static_cast<int>(kRows), DisplayWidth);
      LineBuffer buffer("> ");
      TerminalWidths widths;
      // As tmux draws them: each emoji of a sequence on its own, wrapping apart.
      widths.Learn("\U0001F600", 2);
      widths.Learn("\U0001F44D\U0001F3FD", 4);
      Screen screen(columns, widths, buffer.answer_start(), kRows);
      screen.Preview("a: ");
      screen.Start(buffer);
      terminal.Draw(screen.TakeOutput());
      static const char* const kTexts[] = {"a", "bc",      "\u4E2D",     "\u6587\u5B57",
                                           " ", "e\u0301", "\U0001F600", "\U0001F44D\U0001F3FD"};
      static const Key::Kind kKeys[] = {
          Key::Kind::kBackspace,     Key::Kind::kLeft,     Key::Kind::kRight,
          Key::Kind::kHome,          Key::Kind::kEnd,      Key::Kind::kWordLeft,
          Key::Kind::kKillToEnd,     Key::Kind::kKillWord, Key::Kind::kDelete,
          Key::Kind::kYank,          Key::Kind::kUndo,     Key::Kind::kTranspose,
          Key::Kind::kTransposeWords};
      for (int step = 0; step < 60; ++step) {
        const Layout layout =
            Edit(RandomKey(random, kTexts, kKeys), &buffer, &screen, &terminal, widths);
        std::vector<std::string> want = LayoutRows(buffer, layout);
        if (layout.ends_full()) {
          want.emplace_back();
        }
        if (const auto preview = PreviewHeader("a: ", buffer.answer(), columns, widths)) {
          const std::string row = preview->count + " " + preview->text;
          want.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
        }
        const std::vector<std::string> shown = terminal.Rows();
        for (size_t r = 0; r < kRows; ++r) {
          ASSERT_EQ(shown[r], r < want.size() ? want[r] : "") << "step " << step << ", row " << r;
        }
        const Cell cursor = layout.CellOf(buffer.line(), buffer.cursor());
        ASSERT_EQ(terminal.row(), static_cast<int>(cursor.row)) << step;
        ASSERT_EQ(terminal.col(), static_cast<int>(cursor.col)) << step;
      }
    }
  }
}

// A list below the answer takes what the screen has room for above the question drawn again.
TEST(Screen, AListTakesAtMostAScreenful) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(20, widths, buffer.answer_start(), 4);
  screen.Start(buffer);
  (void)screen.TakeOutput();
  const std::vector<std::string_view> many = {"parser", "pager", "io", "ui",   "core",   "cli",
                                              "docs",   "build", "ci", "deps", "release"};
  screen.List(buffer, many);
  // Four rows: the list's three, then the question.
  EXPECT_EQ(screen.TakeOutput(),
            "\r\nparser  pager  io  ui  core  cli  docs  build  ci  deps  \u2026\r\n> ");
  const std::vector<std::string_view> few = {"parser", "pager"};
  screen.List(buffer, few);
  EXPECT_EQ(screen.TakeOutput(), "\r\nparser  pager\r\n> ");
  // One too long for a row is cut with "…" on a cluster's boundary, and hides none after it.
  const std::string long_scope = "范围" + std::string(10000, 'x');
  const std::vector<std::string_view> with_long = {long_scope, "io"};
  screen.List(buffer, with_long);
  EXPECT_EQ(screen.TakeOutput(), "\r\n范围xxxxxxxxxxxxx\u2026  io\r\n> ");
}

// What is sent is marked by what made it: the questions asked in it, a clear of the screen.
TEST(Screen, EachFrameSaysWhatItAsksAndWhetherItClears) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(20, widths, buffer.answer_start(), 4);
  screen.Start(buffer);
  Frame frame = screen.TakeFrame();
  EXPECT_EQ(frame.questions, 0);
  EXPECT_FALSE(frame.clears);
  screen.AskWhereTheCursorIs();
  screen.AskWhereTheCursorIs();
  EXPECT_EQ(screen.TakeFrame().questions, 2);
  screen.Clear(buffer);
  frame = screen.TakeFrame();
  EXPECT_TRUE(frame.clears);
  EXPECT_EQ(frame.questions, 0);
  EXPECT_FALSE(screen.TakeFrame().clears);
}

// An answer taller than the screen, edited at random: the screen always shows a run of the
// answer's rows with the cursor on its character, the rows above the question stay, nothing of
// the answer scrolls into the history while it is edited, and after Enter the history and the
// screen hold the whole question once.
TEST(Screen, ATallAnswerShowsTheRowsAroundTheCursorThroughRandomEdits) {
  constexpr size_t kColumns = 7;
  constexpr size_t kRows = 4;
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    ModelScreen terminal(static_cast<int>(kColumns), static_cast<int>(kRows), DisplayWidth);
    terminal.Draw("above\r\n");
    LineBuffer buffer("> ");
    TerminalWidths widths;
    Screen screen(kColumns, widths, buffer.answer_start(), kRows);
    screen.Start(buffer);
    terminal.Draw(screen.TakeOutput());
    static const char* const kTexts[] = {"a", "bc", "\u4E2D", "\u6587\u5B57", " "};
    static const Key::Kind kKeys[] = {Key::Kind::kBackspace, Key::Kind::kLeft, Key::Kind::kRight,
                                      Key::Kind::kHome,      Key::Kind::kEnd,  Key::Kind::kWordLeft,
                                      Key::Kind::kKillToEnd};
    for (int step = 0; step < 60; ++step) {
      // Where the layout puts each row of the line, and the cursor.
      const Layout layout =
          Edit(RandomKey(random, kTexts, kKeys), &buffer, &screen, &terminal, widths);
      std::vector<std::string> rows = LayoutRows(buffer, layout);
      rows.emplace_back();  // the row of its own after a full last row
      const Cell cursor = layout.CellOf(buffer.line(), buffer.cursor());
      ASSERT_EQ(static_cast<size_t>(terminal.col()), cursor.col) << step;
      // The screen's row of the layout's first one: below the screen's top while the question
      // fits, above it (negative) when it does not.
      const long first = static_cast<long>(terminal.row()) - static_cast<long>(cursor.row);
      const std::vector<std::string> shown = terminal.Rows();
      for (long r = std::max(0L, first); r < static_cast<long>(kRows); ++r) {
        const auto at = static_cast<size_t>(r - first);
        ASSERT_EQ(shown[static_cast<size_t>(r)], at < rows.size() ? rows[at] : "")
            << "step " << step << ", row " << r;
      }
      if (first > 0) {
        ASSERT_EQ(shown[static_cast<size_t>(first) - 1], "above");
      }
      for (const std::string& line : terminal.History()) {
        ASSERT_TRUE(line == "above" || line.empty()) << "step " << step << ": " << line;
      }
    }
    screen.Finish(buffer);
    terminal.Draw(screen.TakeOutput());
    std::string all;
    for (const auto& lines : {terminal.History(), terminal.Rows()}) {
      for (const std::string& line : lines) {
        all += line;
      }
    }
    std::string line(buffer.line());
    line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
    all.erase(std::remove(all.begin(), all.end(), ' '), all.end());
    EXPECT_EQ(all, "above" + line);
  }
}

}  // namespace
