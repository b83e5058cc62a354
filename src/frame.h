// A frame: what the screen writes to the terminal in one turn, marked by what it holds (cursor
// questions, a clear, a redraw), and where it leaves the terminal's cursor. Moves are made here,
// each as the fewest bytes of the usual ways; what to draw is the screen's (screen.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "layout.h"

/// Where is your cursor (ESC [ 6 n), then what are you (ESC [ c, Primary Device Attributes): every
/// terminal answers the second, in order, so its answer coming first says the first gets none.
inline constexpr char kCursorQuestion[] = "\x1b[6n\x1b[c";

/// What to send, marked by what made it.
struct Frame {
  std::string bytes;
  int questions = 0;    // cursor questions (kCursorQuestion) asked in it
  bool clears = false;  // it clears the whole screen (Ctrl-L)
  // More than one run of cells written, or cells erased: a terminal drawing it as it comes could
  // show a state between two frames.
  bool redraws = false;
};

/// The bytes that move a terminal's cursor from `from` to `to`: the fewest of backspaces,
/// ESC [ n A/B/C/D, and a carriage return then a move right. Never a line feed: xterm.js takes
/// the row it moves onto for a line of its own, and a resize's re-wrapping then parts them.
/// REQUIRES: `from` is not a full row's pending wrap (GNU screen takes the wrap before a move).
std::string CursorMove(Cell from, Cell to);

/// Builds a frame, keeping where the terminal's cursor is as the bytes leave it.
class FrameWriter {
 public:
  void Add(std::string_view bytes) { frame_.bytes.append(bytes); }
  void Add(char byte) { frame_.bytes += byte; }
  /// Where the cursor is; Place says where the bytes added, or the terminal itself, put it.
  Cell cursor() const { return cursor_; }
  void Place(Cell cell) { cursor_ = cell; }
  void MoveTo(Cell target) {
    Add(CursorMove(cursor_, target));
    cursor_ = target;
  }
  /// Asks the terminal where its cursor stands.
  void AskWhereTheCursorIs() {
    Add(kCursorQuestion);
    ++frame_.questions;
  }
  /// Clears the screen; the cursor goes to its top left corner.
  void ClearScreen() {
    Add("\x1b[H\x1b[2J");
    frame_.clears = true;
    frame_.redraws = true;
    cursor_ = {};
  }
  /// Marks the frame as erasing cells, or as drawing a row or more whole.
  void Redraws() { frame_.redraws = true; }
  /// Counts one run of cells written where only a difference is drawn.
  void Run() { ++runs_; }
  /// The frame since the last time; starts the next.
  Frame Take() {
    Frame frame = std::exchange(frame_, {});
    frame.redraws = frame.redraws || runs_ > 1;
    runs_ = 0;
    return frame;
  }

 private:
  Frame frame_;
  int runs_ = 0;
  Cell cursor_;
};
