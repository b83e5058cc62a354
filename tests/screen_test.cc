#include "screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "chars.h"
#include "model_screen.h"
#include "typing.h"

namespace {

// A text that ends exactly at a row's end leaves the cursor at the start of the next row, as
// Enter's echo would; the next character redraws from the full row, writing across its end, so
// a terminal that rewraps its lines knows the rows belong together.
TEST(Screen, AFullLastRowAndTheCharacterAfterIt) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(10, widths, buffer.answer_start());
  screen.Start(buffer);
  EXPECT_EQ(screen.TakeOutput(), "> ");
  size_t changed = std::string::npos;
  Type(&buffer, "abcdefgh", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "\r\x1b[C\x1b[J\r> abcdefgh\r\n");
  changed = std::string::npos;
  Type(&buffer, "i", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "\x1b[1A\x1b[C\x1b[J\r> abcdefghi");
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
  EXPECT_EQ(screen.TakeOutput(), "\r\x1b[2C");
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
  Screen::Frame frame = screen.TakeFrame();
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
      Key key;
      if (random() % 3 > 0) {
        key.kind = Key::Kind::kText;
        key.text = kTexts[random() % std::size(kTexts)];
      } else {
        key.kind = kKeys[random() % std::size(kKeys)];
      }
      screen.Refresh(buffer, buffer.Apply(key));
      terminal.Draw(screen.TakeOutput());
      // Where the layout puts each row of the line, and the cursor.
      Layout layout(kColumns, widths, buffer.answer_start());
      layout.Update(buffer.line(), 0);
      std::vector<std::string> rows;
      for (size_t r = 0; r < layout.rows(); ++r) {
        const size_t end = r + 1 < layout.rows() ? layout.RowStart(r + 1) : buffer.line().size();
        const std::string row(buffer.line().substr(layout.RowStart(r), end - layout.RowStart(r)));
        rows.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
      }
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
