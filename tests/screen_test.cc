#include "screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

void Type(LineBuffer* buffer, std::string_view text, size_t* changed) {
  Key key;
  key.kind = Key::Kind::kText;
  key.text = text;
  key.size = text.size();
  *changed = std::min(*changed, buffer->Apply(key));
}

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

// On a resize nothing is drawn until the terminal has said where its cursor stands. A terminal
// that re-wraps its lines keeps the cursor on its character (or on the row of its own below a
// full last row, or, where the new width fills the last row, on its last column); one that does
// not (xterm) keeps it on its row, at most at the last column. Either way the prompt's first row
// is then known, and everything is drawn again from it.
TEST(Screen, AResizeAsksWhereTheCursorStandsThenDrawsFromThePromptsFirstRow) {
  static const struct {
    const char* text;
    size_t columns;
    size_t answer_row, answer_col;  // as the terminal reports them, from 1
    const char* want;
  } kCases[] = {
      // "> abcdefgh" fills its row: the cursor is on the row of its own below it.
      {"abcdefgh", 5, 9, 1, "\x1b[2A\x1b[C\x1b[J\r> abcdefgh\r\n"},
      {"abcdefgh", 20, 9, 1, "\x1b[1A\x1b[C\x1b[J\r> abcdefgh"},
      // "> abc" now fills five columns: held at the last one, the cursor goes off the row first.
      {"abc", 5, 9, 5, "\r\n\x1b[1A\x1b[C\x1b[J\r> abc\r\n"},
      // Re-wrapped: the cursor is after "ijklmnop" on the second row.
      {"abcdefghijklmnop", 10, 9, 9, "\x1b[1A\r\x1b[C\x1b[J\r> abcdefghijklmnop"},
      // Not re-wrapped: the cursor stays on the first row, at its last column.
      {"abcdefghijklmnop", 10, 9, 10, "\r\x1b[C\x1b[J\r> abcdefghijklmnop"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.columns));
    LineBuffer buffer("> ");
    TerminalWidths widths;
    Screen screen(c.text == std::string("abcdefghijklmnop") ? 20 : 10, widths,
                  buffer.answer_start());
    size_t changed = std::string::npos;
    Type(&buffer, c.text, &changed);
    screen.Start(buffer);
    (void)screen.TakeOutput();
    screen.Resize(buffer, c.columns);
    EXPECT_EQ(screen.TakeOutput(), "\x1b[6n");
    screen.Answer(buffer, c.answer_row, c.answer_col);
    EXPECT_EQ(screen.TakeOutput(), c.want);
  }
}

// A terminal that does not answer is taken to have re-wrapped its lines.
TEST(Screen, AResizeWithoutAnAnswerTakesTheTextAsReWrapped) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(10, widths, buffer.answer_start());
  size_t changed = std::string::npos;
  Type(&buffer, "abc", &changed);
  screen.Start(buffer);
  screen.Resize(buffer, 5);
  (void)screen.TakeOutput();
  screen.NoAnswer(buffer);
  EXPECT_EQ(screen.TakeOutput(), "\r\n");  // off the full row, where the text ends
  EXPECT_FALSE(screen.awaiting());
}

// The first cluster of a kind whose width terminals disagree on is drawn alone at the start of
// the row about to be drawn again, and the terminal asked where its cursor then is; what changed
// is shown once it answers, laid out as it draws.
TEST(Screen, AsksTheTerminalOnceForEachKindOfCluster) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(20, widths, buffer.answer_start());
  screen.Start(buffer);
  (void)screen.TakeOutput();
  size_t changed = std::string::npos;
  Type(&buffer, "a\u2764\uFE0F", &changed);  // ❤️: two columns by default
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "\r\u2764\uFE0F\x1b[6n\r");
  EXPECT_TRUE(screen.awaiting());
  // Keys that come before the answer are shown after it.
  changed = std::string::npos;
  Type(&buffer, "b", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "");
  screen.Answer(buffer, 1, 2);  // drawn in one column
  EXPECT_FALSE(screen.awaiting());
  EXPECT_EQ(screen.TakeOutput(), "\x1b[C\x1b[J\r> a\u2764\uFE0Fb");
  Key left;
  left.kind = Key::Kind::kLeft;
  screen.Refresh(buffer, buffer.Apply(left));
  EXPECT_EQ(screen.TakeOutput(), "\r\x1b[4C");  // "> a" and ❤️ in one column
  // The same kind again: nothing is asked.
  changed = std::string::npos;
  Type(&buffer, "\u2764\uFE0F", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput().find("\x1b[6n"), std::string::npos);
}

// A terminal that does not answer keeps the defaults; nothing is asked of it again.
TEST(Screen, ATerminalThatDoesNotAnswerIsNotAskedAgain) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(20, widths, buffer.answer_start());
  screen.Start(buffer);
  (void)screen.TakeOutput();
  size_t changed = std::string::npos;
  Type(&buffer, "\u201C", &changed);  // an ambiguous character
  screen.Refresh(buffer, changed);
  EXPECT_TRUE(screen.awaiting());
  (void)screen.TakeOutput();
  screen.NoAnswer(buffer);
  EXPECT_EQ(screen.TakeOutput(), "\x1b[C\x1b[J\r> \u201C");
  changed = std::string::npos;
  Type(&buffer, "\U0001F44D\U0001F3FD", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_FALSE(screen.awaiting());
  EXPECT_EQ(screen.TakeOutput().find("\x1b[6n"), std::string::npos);
}

// Where the terminal pushed the prompt's first rows above the screen on a resize, a redraw starts
// at the first row still on it, and the cursor goes no higher.
TEST(Screen, AfterAResizeRowsAboveTheScreenAreLeftAlone) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(20, widths, buffer.answer_start());
  size_t changed = std::string::npos;
  Type(&buffer, "abcdefghijklmnop", &changed);  // "> abcdefghijklmnop": 18 columns
  screen.Start(buffer);
  screen.Resize(buffer, 5);  // four rows, the cursor on the last one
  (void)screen.TakeOutput();
  screen.Answer(buffer, 2, 4);  // on the screen's second row: two rows went above it
  (void)screen.TakeOutput();
  Key home;
  home.kind = Key::Kind::kHome;
  screen.Refresh(buffer, buffer.Apply(home));
  EXPECT_EQ(screen.TakeOutput(), "\x1b[1A\r");  // row 2 of 4, not row 0
  changed = std::string::npos;
  Type(&buffer, "X", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput().substr(0, 8), "\x1b[C\x1b[J\rh");  // drawn from there, not above
}

// A window narrower than a character cannot show it: a one-column stand-in takes its place, so
// every row holds what fits in it; the answer keeps the character.
TEST(Screen, AWindowNarrowerThanACharacterShowsAStandInForIt) {
  LineBuffer buffer("> ");
  TerminalWidths widths;
  Screen screen(1, widths, buffer.answer_start());
  size_t changed = std::string::npos;
  Type(&buffer, "\u4E2Da", &changed);  // 中a
  screen.Start(buffer);
  EXPECT_EQ(screen.TakeOutput(), "> ?a\r\n");
  EXPECT_EQ(buffer.answer(), "\u4E2Da");
  screen.Resize(buffer, 4);  // wide enough again: the character itself
  screen.Answer(buffer, 5, 1);
  EXPECT_EQ(screen.TakeOutput(), "\x1b[6n\x1b[2A\x1b[C\x1b[J\r> \u4E2Da");
}

}  // namespace
