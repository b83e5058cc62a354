#include "frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The fewest bytes of the usual ways, never a line feed: backspaces for a step or two left, a
// carriage return where the row's start is nearer than a move back.
TEST(CursorMove, TakesTheShortestOfTheUsualWays) {
  static const struct {
    Cell from;
    Cell to;
    std::string bytes;
  } kCases[] = {
      {{2, 5}, {2, 5}, ""},
      {{0, 5}, {0, 0}, "\r"},
      {{0, 5}, {0, 4}, "\b"},
      {{0, 5}, {0, 2}, "\b\b\b"},
      {{0, 9}, {0, 5}, "\b\b\b\b"},
      {{0, 10}, {0, 5}, "\x1b[5D"},
      {{0, 40}, {0, 2}, "\x1b[38D"},
      {{0, 400}, {0, 2}, "\r\x1b[2C"},
      {{0, 40}, {0, 1}, "\r\x1b[C"},
      {{0, 2}, {0, 3}, "\x1b[C"},
      {{0, 2}, {0, 30}, "\x1b[28C"},
      {{3, 4}, {1, 4}, "\x1b[2A"},
      {{1, 4}, {2, 4}, "\x1b[B"},
      {{0, 7}, {3, 0}, "\x1b[3B\r"},
      {{3, 0}, {2, 70}, "\x1b[A\x1b[70C"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.from.row) + "," + std::to_string(c.from.col) + " to " +
                 std::to_string(c.to.row) + "," + std::to_string(c.to.col));
    EXPECT_EQ(CursorMove(c.from, c.to), c.bytes);
  }
}

// A frame is marked by what it holds, and the next starts unmarked where the last one left the
// cursor.
TEST(FrameWriter, MarksEachFrameByWhatItHolds) {
  FrameWriter out;
  out.Add("ab");
  out.Place({0, 2});
  out.Run();
  Frame frame = out.Take();
  EXPECT_EQ(frame.bytes, "ab");
  EXPECT_FALSE(frame.redraws);  // one run of cells
  out.MoveTo({0, 0});
  out.Add("x");
  out.Run();
  out.Add("\x1b[4C");
  out.Add("y");
  out.Run();
  out.AskWhereTheCursorIs();
  frame = out.Take();
  EXPECT_EQ(frame.bytes, std::string("\rx\x1b[4Cy") + kCursorQuestion);
  EXPECT_TRUE(frame.redraws);  // two runs
  EXPECT_EQ(frame.questions, 1);
  EXPECT_FALSE(frame.clears);
  out.ClearScreen();
  frame = out.Take();
  EXPECT_TRUE(frame.clears && frame.redraws);
  EXPECT_EQ(out.cursor(), (Cell{0, 0}));
  EXPECT_EQ(out.Take().bytes, "");
}

}  // namespace
