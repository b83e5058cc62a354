#include "resize.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Where the cursor stands after a resize, for each kind of terminal, from the column it reports.
TEST(PlaceAfterResize, TellsTheKindFromTheColumnAndPlacesTheCursor) {
  static const struct {
    const char* what;
    std::string text;
    Cell before;
    bool below_end;
    size_t columns;  // after the resize
    Rewrapping told;
    bool is_told;
    size_t column;  // reported, from 0
    Cell want;
    bool off_full_row;
    Rewrapping learnt;
  } kCases[] = {
      {"re-wrapped: on its character",
       "abcdefghijklmnop",
       {0, 16},
       false,
       10,
       Rewrapping::kEveryLine,
       false,
       6,
       {1, 6},
       false,
       Rewrapping::kEveryLine},
      {"kept: at the old column, cut to the last",
       "abcdefghijklmnop",
       {0, 16},
       false,
       10,
       Rewrapping::kEveryLine,
       false,
       9,
       {0, 9},
       false,
       Rewrapping::kNone},
      {"neither: the place was lost, taken as re-wrapped",
       "abcdefghijklmnop",
       {0, 16},
       false,
       10,
       Rewrapping::kEveryLine,
       false,
       3,
       {1, 6},
       false,
       Rewrapping::kEveryLine},
      {"a full last row, held on its last column (tmux)",
       "abcde",
       {0, 5},
       false,
       5,
       Rewrapping::kEveryLine,
       false,
       4,
       {1, 0},
       true,
       Rewrapping::kEveryLine},
      {"a full last row, on the row below (GNU screen)",
       "abcde",
       {0, 5},
       false,
       5,
       Rewrapping::kEveryLine,
       false,
       0,
       {1, 0},
       false,
       Rewrapping::kEveryLine},
      {"below a full text: the column tells nothing",
       "abcde",
       {1, 0},
       true,
       10,
       Rewrapping::kEveryLine,
       false,
       0,
       {1, 0},
       false,
       Rewrapping::kEveryLine},
      {"xterm.js keeps the cursor's line",
       "abcdefghijklmnop",
       {0, 16},
       false,
       10,
       Rewrapping::kAllButCursors,
       true,
       9,
       {0, 9},
       false,
       Rewrapping::kAllButCursors},
      {"xterm.js re-wraps a line the cursor is below",
       "abcdefghij",
       {1, 0},
       true,
       4,
       Rewrapping::kAllButCursors,
       true,
       0,
       {3, 0},
       false,
       Rewrapping::kAllButCursors},
      {"said to be xterm.js: a re-wrap's column changes nothing",
       "abcdefghijklmnop",
       {0, 16},
       false,
       10,
       Rewrapping::kAllButCursors,
       true,
       6,
       {0, 6},
       false,
       Rewrapping::kAllButCursors},
  };
  const TerminalWidths widths;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Layout after(c.columns, widths);
    after.Update(c.text, 0);
    RewrapHabit habit;
    if (c.is_told) {
      habit.Tell(c.told);
    }
    const ResizeExpectation expected =
        ExpectResize(after, c.text, c.text.size(), c.before, c.below_end);
    const ResizePlace place = PlaceAfterResize(expected, after, c.column, &habit);
    EXPECT_EQ(place.cursor, c.want);
    EXPECT_EQ(place.off_full_row, c.off_full_row);
    EXPECT_EQ(habit.kind(), c.learnt);
  }
}

// Once a resize showed a terminal keeping its rows, a resize whose column would be the same either
// way is taken the same way; a terminal that said which it is keeps what it said.
TEST(PlaceAfterResize, AKindOnceShownHoldsWhereTheColumnCannotTell) {
  const TerminalWidths widths;
  const std::string text = "abcdefghijklmnopqr";
  Layout after(9, widths);
  after.Update(text, 0);  // two full rows of 9: the cursor held on the second's last column
  const ResizeExpectation expected = ExpectResize(after, text, text.size(), {1, 8}, false);
  RewrapHabit habit;
  habit.Note(Rewrapping::kNone);
  EXPECT_EQ(PlaceAfterResize(expected, after, 8, &habit).cursor, (Cell{1, 8}));
  EXPECT_EQ(habit.kind(), Rewrapping::kNone);
  RewrapHabit fresh;
  const ResizePlace place = PlaceAfterResize(expected, after, 8, &fresh);
  EXPECT_EQ(place.cursor, (Cell{2, 0}));
  EXPECT_TRUE(place.off_full_row);
}

// xterm.js moves its cursor down with the rows the line below the text (the header's preview)
// gains, and then re-wraps the text unless the cursor is still on its rows; other kinds, and a
// line below that gained nothing, leave the place as it was.
TEST(MovedByTheLineBelow, FollowsTheCursorXtermJsMovesDown) {
  static const struct {
    const char* what;
    Rewrapping kind;
    Cell before;
    bool below_end;
    size_t rows_before;
    size_t below_before;
    size_t below_after;
    Cell place;
    Cell want;
  } kCases[] = {
      {"another kind", Rewrapping::kEveryLine, {0, 5}, false, 1, 1, 2, {1, 5}, {1, 5}},
      {"nothing gained", Rewrapping::kAllButCursors, {0, 5}, false, 1, 1, 1, {0, 5}, {0, 5}},
      {"below the text", Rewrapping::kAllButCursors, {1, 0}, true, 1, 1, 2, {3, 0}, {4, 0}},
      {"still on the kept rows",
       Rewrapping::kAllButCursors,
       {0, 5},
       false,
       3,
       1,
       3,
       {0, 5},
       {2, 5}},
      {"off them: the text re-wrapped",
       Rewrapping::kAllButCursors,
       {0, 9},
       false,
       1,
       1,
       2,
       {0, 9},
       {3, 9}},
  };
  const TerminalWidths widths;
  Layout after(10, widths);
  after.Update("abcdefghijklmnopqrstuvwxyz", 0);  // three rows
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ResizeExpectation e;
    e.before = c.before;
    e.below_end = c.below_end;
    e.rows_before = c.rows_before;
    e.below_before = c.below_before;
    e.below_after = c.below_after;
    EXPECT_EQ(MovedByTheLineBelow(e, after, {c.place}, c.kind).cursor, c.want);
  }
}

}  // namespace
