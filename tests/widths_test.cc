#include "widths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Before a terminal has shown how it draws a kind: Unicode's widths, and the kinds terminals
// disagree on marked to be asked about.
TEST(TerminalWidths, GuessesUnicodesWidthsAndMarksTheKindsToAsk) {
  static const struct {
    const char* cluster;
    int columns;
    bool unsure;
  } kCases[] = {
      {"a", 1, false},
      {"\u4E2D", 2, false},
      {"e\u0301", 1, false},
      {"\u201C", 1, true},                // ambiguous: narrow until the terminal says
      {"\U0001F600", 2, true},            // one emoji: wide since Unicode 9
      {"\U0001F44D\U0001F3FD", 2, true},  // with a skin tone: one wide character
      {"\U0001F1E8\U0001F1F3", 2, true},  // a flag
      {"\xff", 1, true},                  // malformed: a stand-in
  };
  const TerminalWidths widths;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.cluster)));
    const TerminalWidths::Measure measure = widths.Of(c.cluster);
    EXPECT_EQ(measure.columns, c.columns);
    EXPECT_EQ(measure.unsure, c.unsure);
    EXPECT_FALSE(measure.parts);
  }
}

// What the terminal was seen to draw one cluster in settles its kind: wide as guessed, as its
// characters (which then wrap apart), or a number of columns of its own; ambiguous characters
// drawn wide make every ambiguous one wide.
TEST(TerminalWidths, LearnsAKindFromOneClusterOfIt) {
  static const struct {
    const char* learnt;
    int drawn;
    const char* then;
    int columns;
    bool parts;
  } kCases[] = {
      {"\U0001F44D\U0001F3FD", 2, "\U0001F44B\U0001F3FB", 2, false},  // one wide character
      {"\U0001F44D\U0001F3FD", 4, "\U0001F44B\U0001F3FB", 4, true},   // its two emoji apart
      {"\U0001F600", 1, "\U0001F680", 1, false},  // older tables: a narrow emoji
      {"\u201C", 2, "\u2026\u2026", 4, true},     // CJK terminals: ambiguous wide
      {"\u201C", 1, "\u2026", 1, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.learnt)) + " in " + std::to_string(c.drawn));
    TerminalWidths widths;
    widths.Learn(c.learnt, c.drawn);
    const TerminalWidths::Measure measure = widths.Of(c.then);
    EXPECT_EQ(measure.columns, c.columns);
    EXPECT_FALSE(measure.unsure);
    EXPECT_EQ(measure.parts, c.parts);
  }
}

// A terminal that does not answer keeps the guesses and is asked no more, until an answer that
// came late shows it does answer; Columns counts clusters up to its limit.
TEST(TerminalWidths, StopsAskingUntilALateAnswerAndCountsUpToALimit) {
  TerminalWidths widths;
  EXPECT_TRUE(widths.asking());
  widths.GiveUp();
  EXPECT_FALSE(widths.asking());
  EXPECT_EQ(widths.Width("\u201C"), 1);
  widths.Resume();
  EXPECT_TRUE(widths.asking());
  EXPECT_EQ(widths.Columns("ab\u4E2D\u6587", 100), 6u);
  EXPECT_EQ(widths.Columns("ab\u4E2D\u6587", 3), 4u);  // passes it by the last cluster's width
}

}  // namespace
