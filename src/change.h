// Where a change of the text shows: the first cluster that differs between the text a terminal
// shows and the text as it is, and where writing must begin for the terminal to lay what follows
// out as the layout does. Pure: the screen writes it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "layout.h"

/// Where writing a change begins.
struct TextChange {
  size_t first = 0;  // the first cluster that differs, a boundary of both texts: all before stays
  size_t from = 0;   // where writing begins: `first`, or, where that begins a row, the last
                     // cluster of the row before, so that the terminal wraps onto the row itself
  Cell at;           // the cell `from` is written at
};

/// Where writing begins for a terminal to wrap onto `row` (> 0) itself, rather than be moved onto
/// its start (a terminal that re-wraps its lines on a resize then knows the two rows are one
/// line): the last cluster of `text` that takes columns on the row before, or `row`'s start where
/// there is none. `split` where the row before begins inside a cluster drawn as its characters;
/// where nothing else does, writing then begins at the row before's start, with that cluster's
/// rest.
struct WrapStart {
  size_t from = 0;
  Cell at;
  bool split = false;
};
WrapStart WrapOnto(std::string_view text, size_t row, const Layout& layout);

/// The change from `was` (what the terminal shows) to `now`, which `layout` has laid out; no byte
/// before `changed` differs. Nothing where it cannot be written as a difference: where a row it
/// reaches begins inside a cluster drawn as its characters, or after a wide cluster that did not
/// fit at the row before's end (the terminal leaves the cells it skipped as they were, and an
/// erase there leaves tmux blanks that its re-wrapping on a resize puts into the line).
std::optional<TextChange> FindChange(std::string_view was, std::string_view now, size_t changed,
                                     const Layout& layout);
