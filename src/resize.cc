#include "resize.h"

#include <algorithm>

ResizeExpectation ExpectResize(const Layout& after, std::string_view line, size_t cursor,
                               Cell before, bool below_end) {
  ResizeExpectation e;
  e.before = before;
  e.below_end = below_end;
  // A re-wrapping terminal keeps the cursor on its character, or on the row of its own below the
  // text; where the new width fills the text's last row exactly, it holds the cursor on that
  // row's last column.
  if (below_end) {
    e.rewrapped = after.ends_full() ? after.end() : Cell{after.end().row + 1, 0};
  } else if (after.ends_full() && cursor == line.size()) {
    e.rewrapped = {after.end().row - 1, after.columns() - 1};
    e.held = true;
  } else {
    e.rewrapped = after.CellOf(line, cursor);
  }
  return e;
}

namespace {

// Where the column tells, it is so for the rest of the run. It tells only where the cursor was on
// the text's own line (on a line of its own below the text it stands in the first column either
// way): rows kept show a terminal that re-wraps no line or all but the cursor's, which only that
// terminal's own answer to which it is tells apart.
Rewrapping Learn(const ResizeExpectation& e, bool as_rewrapped, bool as_kept, RewrapHabit* habit) {
  if (as_rewrapped != as_kept && !e.below_end && !habit->told()) {
    if (as_rewrapped) {
      habit->Note(Rewrapping::kEveryLine);
    } else if (habit->kind() == Rewrapping::kEveryLine) {
      habit->Note(Rewrapping::kNone);
    }
  }
  return habit->kind();
}

}  // namespace

ResizePlace PlaceAfterResize(const ResizeExpectation& e, const Layout& after, size_t column,
                             RewrapHabit* habit) {
  const size_t last = after.columns() - 1;
  // Held past a full row's last column, some terminals (tmux) report the column after it.
  column = std::min(column, last);
  // Where the new width fills the text's last row exactly, a re-wrapping terminal holds the
  // cursor on that row's last column (tmux) or puts it on the row below (GNU screen).
  const bool below_full_row = e.held && column == 0 && last > 0;
  const bool as_rewrapped = e.held ? column == last || below_full_row : column == e.rewrapped.col;
  const bool as_kept = column == std::min(e.before.col, last);
  const Rewrapping kind = Learn(e, as_rewrapped, as_kept, habit);
  // Whether the rows the cursor is on were kept: a terminal that keeps the cursor's line
  // re-wraps the text when the cursor stood on a line of its own below it.
  const bool kept =
      kind == Rewrapping::kNone || (kind == Rewrapping::kAllButCursors && !e.below_end);
  // Placed as re-wrapped or as kept, or, where the column fits neither, the place was lost.
  bool rewrapped = false;
  bool lost = false;
  if (habit->told()) {
    rewrapped = !kept;
    lost = rewrapped && !as_rewrapped;
  } else if (as_rewrapped && (!kept || !as_kept)) {
    rewrapped = true;
  } else {
    lost = !as_kept && !kept;
  }
  if (lost) {
    // The terminal lost the cursor's place (tmux 3.3 can, when a line above it re-wraps wrong):
    // nothing better to go by than re-wrapping.
    return {e.held ? Cell{e.rewrapped.row, column} : e.rewrapped};
  }
  if (rewrapped) {
    // On its character, laid out for the new width.
    return below_full_row ? ResizePlace{after.end()} : AssumeRewrapped(e, after);
  }
  // Rows kept where they were (xterm, and xterm.js the cursor's line), cut or widened: through a
  // burst of sizes the cursor was held at the narrowest one's last column, which its column shows.
  return {{e.before.row, column}};
}

ResizePlace MovedByTheLineBelow(const ResizeExpectation& e, const Layout& after, ResizePlace place,
                                Rewrapping kind) {
  if (kind != Rewrapping::kAllButCursors || e.below_after <= e.below_before) {
    return place;
  }
  // xterm.js re-wraps from the last line up, and moves its cursor a row down for each row a line
  // gains. The line below the text gains first, which moves the cursor off the text's rows where
  // it stood too near their end; the text is then re-wrapped as any line not the cursor's, and
  // the cursor moves with the rows it gains, as a line above it.
  const size_t gained = e.below_after - e.below_before;
  if (e.below_end) {
    place.cursor.row += gained;
  } else if (e.before.row + gained < e.rows_before) {
    place.cursor = {e.before.row + gained, place.cursor.col};  // still on the text's kept rows
  } else {
    place.cursor = {e.before.row + gained + after.rows() - std::min(after.rows(), e.rows_before),
                    place.cursor.col};
  }
  place.off_full_row = false;
  return place;
}

ResizePlace AssumeRewrapped(const ResizeExpectation& e, const Layout& after) {
  if (e.held) {
    return {after.end(), true};
  }
  return {e.rewrapped};
}
