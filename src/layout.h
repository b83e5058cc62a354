// The layout: where each grapheme cluster of a text falls on a terminal of a given width, kept up
// to date from the row of an edit on.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "widths.h"

/// A row and column on the screen, counted from the row where the prompt begins.
struct Cell {
  size_t row = 0;
  size_t col = 0;
  bool operator==(const Cell&) const = default;
};

/// Where the clusters of a text fall on a terminal `columns` wide, the way the terminal wraps
/// them: a cluster that does not fit in what is left of a row goes to the next one, a zero-width
/// one stays with the one before it. Relaying out after an edit starts at the row before the
/// edit, so an edit at the end of a long text costs a row or two. `widths` must outlive it.
class Layout {
 public:
  /// `floor` is a boundary that no cluster crosses: where the answer begins after the prompt.
  Layout(size_t columns, const TerminalWidths& widths, size_t floor = 0)
      : columns_(columns == 0 ? 1 : columns), widths_(&widths), floor_(floor), starts_{0} {}

  /// Lays `text` out again from the row before the one holding `from`; rows before it stay.
  void Update(std::string_view text, size_t from);

  /// The cell of the cluster at `offset`, or, for the text's end, the cell after the last
  /// cluster. A full row's end is the next row's start.
  Cell CellOf(std::string_view text, size_t offset) const;
  size_t RowOf(size_t offset) const;
  size_t RowStart(size_t row) const { return starts_[row]; }
  /// How many rows hold text; the cursor after a full last row stands on the one after them.
  size_t rows() const { return starts_.size(); }
  size_t columns() const { return columns_; }
  /// The cell after the last cluster, and whether the last row is exactly full (a terminal then
  /// holds the cursor at its last column until the next character).
  Cell end() const { return end_; }
  bool ends_full() const { return ends_full_; }
  /// The offset of the first cluster laid out by the last Update whose width is still to be asked
  /// of the terminal, or npos.
  size_t unsure() const { return unsure_; }

  /// The end of the cluster that begins at `pos`, as the layout takes clusters.
  size_t ClusterAfter(std::string_view text, size_t pos) const;
  /// The columns `cluster` takes here: one wider than the window cannot be shown, so a one-column
  /// stand-in is shown for it.
  size_t ColumnsOf(std::string_view cluster) const {
    return Fit(static_cast<size_t>(widths_->Width(cluster)));
  }
  /// Whether a cluster wider than the window was ever laid out.
  bool overwide() const { return overwide_; }

 private:
  size_t Fit(size_t width) const { return width > columns_ ? 1 : width; }

  size_t columns_;
  const TerminalWidths* widths_;
  size_t floor_;
  std::vector<size_t> starts_;  // the offset of the first cluster on each row
  Cell end_;
  bool ends_full_ = false;
  bool overwide_ = false;
  size_t unsure_ = std::string_view::npos;
};
