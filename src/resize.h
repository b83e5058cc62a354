// What a resize leaves: the three ways terminals lay their lines out again when the window's
// width changes, which one this terminal was found or said to be, and, from the layouts before
// and after and the column the terminal reports its cursor in, where the cursor now stands in the
// new layout. Nothing here draws.
#pragma once

#include <cstddef>
#include <string_view>

#include "layout.h"

/// How a terminal lays out its lines again when the window's width changes.
enum class Rewrapping {
  kEveryLine,      // re-wraps every line for the new width (tmux, VTE, kitty, GNU screen)
  kNone,           // keeps every row where it was, cut or widened (xterm)
  kAllButCursors,  // re-wraps every line but the cursor's, whose rows it keeps (xterm.js)
};

/// How this terminal lays its lines out again, kept for the whole run: taken to re-wrap every
/// line, as most terminals do, until a resize shows otherwise or the terminal says which it is.
class RewrapHabit {
 public:
  Rewrapping kind() const { return kind_; }
  /// A resize's column showed the kind.
  void Note(Rewrapping kind) { kind_ = kind; }
  /// The terminal said which it is: from now on a resize's column, which a burst of sizes can
  /// make look like another kind's, changes nothing.
  void Tell(Rewrapping kind) {
    kind_ = kind;
    told_ = true;
  }
  bool told() const { return told_; }

 private:
  Rewrapping kind_ = Rewrapping::kEveryLine;
  bool told_ = false;
};

/// Where the cursor may stand after a resize, worked out before the terminal is asked.
struct ResizeExpectation {
  Cell before;             // where it stood, laid out for the width before
  bool below_end = false;  // on the line of its own below a text that filled its last row
  Cell rewrapped;          // where a re-wrapping terminal keeps it, laid out for the new width
  bool held = false;       // there: on the last column of a last row the new width fills exactly
  // The rows the text took before, and those of the line drawn below it (the header's preview),
  // before and as a re-wrapping terminal lays it out now: xterm.js moves its cursor down a row
  // for each row that line gains, as though it were above the cursor.
  size_t rows_before = 0;
  size_t below_before = 0;
  size_t below_after = 0;
};

/// The expectation for a text `line`, the cursor at offset `cursor`, now laid out as `after`.
ResizeExpectation ExpectResize(const Layout& after, std::string_view line, size_t cursor,
                               Cell before, bool below_end);

/// Where the cursor stands in the new layout.
struct ResizePlace {
  Cell cursor;
  /// Held on a full last row's last column, where the layout has it on the row below: a line
  /// feed takes it there.
  bool off_full_row = false;
};

/// From the column (from 0) the terminal reports its cursor in: which kind the terminal is, as
/// far as the column tells (`habit` learns it), and where the cursor stands.
ResizePlace PlaceAfterResize(const ResizeExpectation& expected, const Layout& after, size_t column,
                             RewrapHabit* habit);

/// Where the cursor stands at a terminal of `kind` whose line below the text (the header's
/// preview) gained rows: xterm.js moves its cursor down with them, and may then re-wrap the text
/// as a line not the cursor's. `place` is where PlaceAfterResize put it.
ResizePlace MovedByTheLineBelow(const ResizeExpectation& expected, const Layout& after,
                                ResizePlace place, Rewrapping kind);

/// Where the cursor stands when the terminal did not say: as re-wrapped.
ResizePlace AssumeRewrapped(const ResizeExpectation& expected, const Layout& after);
