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
  EXPECT_EQ(screen.TakeOutput(), "\r\x1b[J> abcdefgh\r\n");
  changed = std::string::npos;
  Type(&buffer, "i", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), "\x1b[1A\x1b[J> abcdefghi");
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

// After a resize a re-wrapping terminal has laid the text out for the new width itself, with the
// cursor on its character: nothing is drawn, and the terminal is asked where the cursor stands.
// From a full last row the cursor stays on the row of its own below the text, or leaves it where
// the row is full no more; where the new width fills the last row exactly, it goes to such a row.
TEST(Screen, ResizeDrawsNothingButMovesTheCursorOffAFullRow) {
  static const struct {
    const char* text;
    size_t columns;
    const char* want;
  } kCases[] = {
      {"abcdefgh", 5, "\x1b[6n"},                    // two full rows: still below the text
      {"abcdefgh", 20, "\x1b[1A\r\x1b[10C\x1b[6n"},  // one row with room: back after the text
      {"abc", 5, "\r\n\x1b[6n"},                     // "> abc" fills five columns
      {"abc", 20, "\x1b[6n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.columns);
    LineBuffer buffer("> ");
    TerminalWidths widths;
    Screen screen(10, widths, buffer.answer_start());
    size_t changed = std::string::npos;
    Type(&buffer, c.text, &changed);
    screen.Start(buffer);
    (void)screen.TakeOutput();
    screen.Resize(buffer, c.columns);
    EXPECT_EQ(screen.TakeOutput(), c.want);
  }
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
  EXPECT_EQ(screen.TakeOutput(), "\x1b[J> a\u2764\uFE0Fb");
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
  EXPECT_EQ(screen.TakeOutput(), "\x1b[J> \u201C");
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
  EXPECT_EQ(screen.TakeOutput().substr(0, 4), "\x1b[Jh");  // drawn from there, not above
}

}  // namespace
