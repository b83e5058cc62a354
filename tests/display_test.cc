#include "display.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "chars.h"
#include "typing.h"

namespace {

// On a resize nothing is drawn until the terminal has said where its cursor stands. A terminal
// that re-wraps its lines keeps the cursor on its character (or on the row of its own below a
// full last row, or, where the new width fills the last row, on its last column); one that does
// not (xterm) keeps it on its row, at most at the last column. Either way the prompt's first row
// is then known, and everything is drawn again from it.
TEST(Display, AResizeAsksWhereTheCursorStandsThenDrawsFromThePromptsFirstRow) {
  static const struct {
    const char* text;
    size_t columns;
    size_t answer_row, answer_col;  // as the terminal reports them, from 1
    const char* want;
  } kCases[] = {
      // "> abcdefgh" fills its row: the cursor is on the row of its own below it.
      {"abcdefgh", 5, 9, 1, "\x1b[2A\x1b[C\x1b[J\r> abcdefgh\r\n"},
      {"abcdefgh", 20, 9, 1, "\x1b[A\x1b[C\x1b[J\r> abcdefgh"},
      // "> abc" now fills five columns: held at the last one (tmux), the cursor goes off the row
      // first.
      {"abc", 5, 9, 5, "\r\n\x1b[A\x1b[C\x1b[J\r> abc\r\n"},
      // GNU screen puts it on the row below instead.
      {"abc", 5, 9, 1, "\x1b[A\x1b[C\x1b[J\r> abc\r\n"},
      // Re-wrapped: the cursor is after "ijklmnop" on the second row.
      {"abcdefghijklmnop", 10, 9, 9, "\x1b[A\r\x1b[C\x1b[J\r> abcdefghijklmnop"},
      // Not re-wrapped: the cursor stays on the first row, at its last column.
      {"abcdefghijklmnop", 10, 9, 10, "\r\x1b[C\x1b[J\r> abcdefghijklmnop"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.columns));
    LineBuffer buffer("> ");
    TerminalHabits terminal;
    Display screen(c.text == std::string("abcdefghijklmnop") ? 20 : 10, terminal,
                   buffer.answer_start());
    size_t changed = std::string::npos;
    Type(&buffer, c.text, &changed);
    screen.Start(buffer);
    (void)screen.TakeOutput();
    screen.Resize(buffer, c.columns);
    EXPECT_EQ(screen.TakeOutput(), kCursorQuestion);
    screen.Answer(buffer, c.answer_row, c.answer_col);
    EXPECT_EQ(screen.TakeOutput(), c.want);
  }
}

// Once a resize has shown that the terminal keeps its rows where they were, a later resize whose
// cursor column would be the same either way is taken the same way.
TEST(Display, ATerminalSeenToKeepItsRowsIsTakenSoAfterwards) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(20, terminal, buffer.answer_start());
  size_t changed = std::string::npos;
  Type(&buffer, "abcdefghijklmnop", &changed);  // 18 columns: the cursor at column 18
  screen.Start(buffer);
  screen.Resize(buffer, 10);
  screen.Answer(buffer, 5, 10);  // at the last column, not at 8 of the second row
  EXPECT_EQ(terminal.rewrap.kind(), Rewrapping::kNone);
  (void)screen.TakeOutput();  // drawn again: two rows, the cursor at column 8 of the second
  screen.Resize(buffer, 9);   // re-wrapped, the cursor would be held at the last column, 8, too
  screen.Answer(buffer, 6, 9);
  EXPECT_EQ(screen.TakeOutput(),
            std::string(kCursorQuestion) + "\x1b[A\r\x1b[C\x1b[J\r> abcdefghijklmnop\r\n");
}

// Where the cursor's column cannot tell, the kind of terminal decides where the prompt's first
// row is: with the cursor on the text's own line, narrowed so that every kind holds it at the
// last column, and with the cursor on a line of its own below a full text, where it stands in the
// first column either way. xterm.js keeps the first (the cursor's line) and re-wraps the second.
TEST(Display, WhereTheColumnCannotTellTheTerminalsKindDecides) {
  static const struct {
    Rewrapping kind;
    const char* text;
    size_t answer_col;  // as the terminal reports it, from 1
    const char* want;
  } kCases[] = {
      {Rewrapping::kEveryLine, "abcdefghijklmnopq", 10, "\x1b[A\r\x1b[C\x1b[J\r"},
      {Rewrapping::kNone, "abcdefghijklmnopq", 10, "\r\x1b[C\x1b[J\r"},
      {Rewrapping::kAllButCursors, "abcdefghijklmnopq", 10, "\r\x1b[C\x1b[J\r"},
      {Rewrapping::kEveryLine, "abcdefghijklmnopqr", 1, "\x1b[2A\x1b[C\x1b[J\r"},
      {Rewrapping::kNone, "abcdefghijklmnopqr", 1, "\x1b[A\x1b[C\x1b[J\r"},
      {Rewrapping::kAllButCursors, "abcdefghijklmnopqr", 1, "\x1b[2A\x1b[C\x1b[J\r"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(static_cast<int>(c.kind)));
    LineBuffer buffer("> ");
    TerminalHabits terminal;
    terminal.rewrap.Note(c.kind);
    Display screen(20, terminal, buffer.answer_start());
    size_t changed = std::string::npos;
    Type(&buffer, c.text, &changed);
    screen.Start(buffer);
    screen.Resize(buffer, 10);
    (void)screen.TakeOutput();
    screen.Answer(buffer, 9, c.answer_col);
    EXPECT_EQ(screen.TakeOutput().substr(0, std::string_view(c.want).size()), c.want);
    EXPECT_EQ(terminal.rewrap.kind(), c.kind);  // nothing learnt where the column cannot tell
  }
}

// A second resize before the terminal said where its cursor stood after the first: the answer to
// the first question, which tells nothing of the window now, is not taken for the second's.
TEST(Display, AnAnswerToAQuestionAskedBeforeTheLastResizeIsLeftAside) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(20, terminal, buffer.answer_start());
  size_t changed = std::string::npos;
  Type(&buffer, "abcdefghijklmnop", &changed);  // 18 columns: the cursor at column 18
  screen.Start(buffer);
  screen.Resize(buffer, 10);
  screen.Resize(buffer, 15);
  (void)screen.TakeOutput();
  screen.Answer(buffer, 5, 10);  // the first one's: rows kept, at 10 columns
  EXPECT_EQ(screen.TakeOutput(), "");
  EXPECT_TRUE(screen.awaiting());
  screen.Answer(buffer, 6, 4);  // at 15 columns, re-wrapped: after "nop" on the second row
  EXPECT_EQ(screen.TakeOutput(), "\x1b[A\r\x1b[C\x1b[J\r> abcdefghijklmnop");
  EXPECT_EQ(terminal.rewrap.kind(), Rewrapping::kEveryLine);
}

// Keys typed while the terminal is asked where its cursor stands after a resize are drawn with
// what follows its answer, its silence, or Enter.
TEST(Display, KeysTypedWhileAResizeIsAskedAboutAreDrawnAfterIt) {
  enum class Then { kAnswer, kSilence, kEnter };
  for (const Then then : {Then::kAnswer, Then::kSilence, Then::kEnter}) {
    SCOPED_TRACE(static_cast<int>(then));
    LineBuffer buffer("> ");
    TerminalHabits terminal;
    Display screen(20, terminal, buffer.answer_start());
    screen.Start(buffer);
    screen.Resize(buffer, 10);
    EXPECT_EQ(screen.TakeOutput(), std::string("> ") + kCursorQuestion);
    size_t changed = std::string::npos;
    Type(&buffer, "ab", &changed);
    screen.Refresh(buffer, changed);
    Key home;
    home.kind = Key::Kind::kHome;
    screen.Refresh(buffer, buffer.Apply(home));
    EXPECT_EQ(screen.TakeOutput(), "");
    const std::string drawn = "\r\x1b[C\x1b[J\r> ab\b\b";
    switch (then) {
      case Then::kAnswer:
        screen.Answer(buffer, 1, 3);
        EXPECT_EQ(screen.TakeOutput(), drawn);
        break;
      case Then::kSilence:
        screen.NoAnswer(buffer);
        EXPECT_EQ(screen.TakeOutput(), drawn);
        break;
      case Then::kEnter:
        screen.Finish(buffer);
        EXPECT_EQ(screen.TakeOutput(), drawn + "\x1b[2C\r\n");
        break;
    }
  }
}

// A terminal that does not answer is taken to have re-wrapped its lines.
TEST(Display, AResizeWithoutAnAnswerTakesTheTextAsReWrapped) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(10, terminal, buffer.answer_start());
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
TEST(Display, AsksTheTerminalOnceForEachKindOfCluster) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(20, terminal, buffer.answer_start());
  screen.Start(buffer);
  (void)screen.TakeOutput();
  size_t changed = std::string::npos;
  Type(&buffer, "a\u2764\uFE0F", &changed);  // ❤️: two columns by default
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput(), std::string("\r\u2764\uFE0F") + kCursorQuestion + "\r");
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
  EXPECT_EQ(screen.TakeOutput(), "\b");  // "> a" and ❤️ in one column
  // The same kind again: nothing is asked.
  changed = std::string::npos;
  Type(&buffer, "\u2764\uFE0F", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput().find(kCursorQuestion), std::string::npos);
}

// Keys typed before the answer may take away the cluster asked about (here Ctrl-U with the
// cursor after it): the answer is still of that cluster, and what is left is drawn.
TEST(Display, TheAnswerIsOfTheClusterAskedAboutWhateverKeysCameMeanwhile) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(20, terminal, buffer.answer_start());
  screen.Start(buffer);
  size_t changed = std::string::npos;
  Type(&buffer, "x y \U0001F600", &changed);
  screen.Refresh(buffer, changed);
  ASSERT_TRUE(screen.awaiting());
  Key kill;
  kill.kind = Key::Kind::kKillToStart;
  screen.Refresh(buffer, buffer.Apply(kill));
  (void)screen.TakeOutput();
  screen.Answer(buffer, 1, 2);  // 😀 in one column
  EXPECT_EQ(screen.TakeOutput(), "\x1b[C\x1b[J\r> ");
  EXPECT_EQ(terminal.widths.Of("\U0001F680").columns, 1);
  EXPECT_FALSE(terminal.widths.Unsure("\U0001F680"));
}

// An answer slower than its time (a loaded machine) is set aside when it comes, but it shows that
// the terminal answers: a later resize asks it where its cursor stands again.
TEST(Display, AnAnswerThatCameLateHasTheTerminalAskedAgain) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(20, terminal, buffer.answer_start());
  screen.Start(buffer);
  size_t changed = std::string::npos;
  Type(&buffer, "\U0001F600", &changed);
  screen.Refresh(buffer, changed);
  ASSERT_TRUE(screen.awaiting());
  screen.NoAnswer(buffer, /*late=*/true);  // its time is up
  EXPECT_FALSE(terminal.widths.asking());
  screen.Answer(buffer, 1, 3);  // then it comes
  EXPECT_TRUE(terminal.widths.asking());
  (void)screen.TakeOutput();
  screen.Resize(buffer, 10);
  EXPECT_EQ(screen.TakeOutput(), kCursorQuestion);
}

// A terminal that does not answer keeps the defaults; nothing is asked of it again.
TEST(Display, ATerminalThatDoesNotAnswerIsNotAskedAgain) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(20, terminal, buffer.answer_start());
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
  EXPECT_EQ(screen.TakeOutput().find(kCursorQuestion), std::string::npos);
}

// Where the terminal pushed the prompt's first rows above the screen on a resize, a redraw starts
// at the first row still on it, and the cursor goes no higher.
TEST(Display, AfterAResizeRowsAboveTheScreenAreLeftAlone) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(20, terminal, buffer.answer_start());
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
  EXPECT_EQ(screen.TakeOutput(), "\x1b[A\r");  // row 2 of 4, not row 0
  changed = std::string::npos;
  Type(&buffer, "X", &changed);
  screen.Refresh(buffer, changed);
  EXPECT_EQ(screen.TakeOutput().substr(0, 8), "\x1b[C\x1b[J\rh");  // drawn from there, not above
}

// A window narrower than a character cannot show it: a one-column stand-in takes its place, so
// every row holds what fits in it; the answer keeps the character.
TEST(Display, AWindowNarrowerThanACharacterShowsAStandInForIt) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(1, terminal, buffer.answer_start());
  size_t changed = std::string::npos;
  Type(&buffer, "\u4E2Da", &changed);  // 中a
  screen.Start(buffer);
  EXPECT_EQ(screen.TakeOutput(), "> ?a\r\n");
  EXPECT_EQ(buffer.answer(), "\u4E2Da");
  screen.Resize(buffer, 4);  // wide enough again: the character itself
  screen.Answer(buffer, 5, 1);
  EXPECT_EQ(screen.TakeOutput(), std::string(kCursorQuestion) + "\x1b[2A\x1b[C\x1b[J\r> \u4E2Da");
}

// Narrowed to one column, where a terminal re-wraps a wide character in rows no layout tells,
// nothing is drawn and nothing asked (but the line feed that takes the cursor off a full last
// row, as ever); once the window is wider and the terminal has said where its cursor is, all is
// drawn again.
TEST(Display, NothingIsDrawnOverWhatATerminalReWrappedInOneColumn) {
  LineBuffer buffer("> ");
  TerminalHabits terminal;
  Display screen(20, terminal, buffer.answer_start());
  size_t changed = std::string::npos;
  Type(&buffer, "\u4E2D", &changed);  // 中
  screen.Start(buffer);
  (void)screen.TakeOutput();
  screen.Resize(buffer, 1);
  EXPECT_EQ(screen.TakeOutput(), "\r\n");
  screen.Resize(buffer, 4);
  EXPECT_EQ(screen.TakeOutput(), kCursorQuestion);
  screen.Answer(buffer, 5, 1);  // on the line of its own below "> 中", which fills its row
  EXPECT_EQ(screen.TakeOutput(), "\x1b[A\x1b[C\x1b[J\r> \u4E2D\r\n");
}

}  // namespace
