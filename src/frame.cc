/*
 * Builds a cursor move as a vertical part, then a horizontal one, each left empty where the cells
 * already agree.
 */
#include "frame.h"

namespace {

// A cursor movement by `n` in the direction `final` names.
std::string Move(size_t n, char final) {
  std::string move = "\x1b[";
  // A missing count means 1, so a single step saves the digit; callers never pass 0, which
  // terminals would also take as 1.
  if (n != 1) {
    move += std::to_string(n);
  }
  move += final;
  return move;
}

}  // namespace

std::string CursorMove(Cell from, Cell to) {
  std::string move;
  if (to.row < from.row) {
    move = Move(from.row - to.row, 'A');
  } else if (to.row > from.row) {
    move = Move(to.row - from.row, 'B');
  }
  if (to.col == from.col) {
    // nothing
  } else if (to.col == 0) {
    move += '\r';
  } else if (to.col > from.col) {
    move.append(Move(to.col - from.col, 'C'));
  } else {
    const size_t back = from.col - to.col;
    std::string left = Move(back, 'D');
    std::string from_start = "\r";
    from_start.append(Move(to.col, 'C'));
    // From column 13 to 1, ESC [ 12 D takes 5 bytes, a carriage return and ESC [ C only 4.
    if (from_start.size() < left.size()) {
      left = std::move(from_start);
    }
    // A backspace is one byte per column, so up to 4 columns back they win or tie.
    move.append(back <= left.size() ? std::string(back, '\b') : left);
  }
  return move;
}
