#include "change.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Where a change begins, on a terminal 10 columns wide after the prompt "> ".
TEST(FindChange, BeginsAtTheFirstClusterThatDiffersAndWrapsAsLaidOut) {
  static const struct {
    const char* was;
    const char* now;
    size_t changed;
    bool found;
    size_t first;
    size_t from;
    Cell at;
  } kCases[] = {
      {"> ab", "> abc", 4, true, 4, 4, {0, 4}},                // typed at the end
      {"> abc", "> axbc", 3, true, 3, 3, {0, 3}},              // in the middle
      {"> abc", "> ab", 4, true, 4, 4, {0, 4}},                // removed at the end
      {"> abc", "> abc", 2, true, 5, 5, {0, 5}},               // nothing differs
      {"> e", "> e\u0301", 3, true, 2, 2, {0, 2}},             // a mark joins its letter
      {"> abcdefgh", "> abcdefghi", 10, true, 10, 9, {0, 9}},  // begins a row
      {"> abcdefg", "> abcdefg\u4E2D", 9, false, 0, 0, {}},    // leaves a gap before it
      {"> abcdefg", "> abcdefg\U0001F44D\U0001F3FD", 9, false, 0, 0, {}},  // drawn as parts
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.now)));
    TerminalWidths widths;
    widths.Learn("\U0001F44D\U0001F3FD", 4);  // as tmux draws it: its two emoji, apart
    Layout layout(10, widths, 2);
    layout.Update(c.now, 0);
    const std::optional<TextChange> change = FindChange(c.was, c.now, c.changed, layout);
    ASSERT_EQ(change.has_value(), c.found);
    if (change) {
      EXPECT_EQ(change->first, c.first);
      EXPECT_EQ(change->from, c.from);
      EXPECT_EQ(change->at, c.at);
    }
  }
}

}  // namespace
