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
/// them: a cluster that does not fit in what is left of a row goes to the next one (or, where the
/// terminal draws its kind as its characters, those that do not), a zero-width one stays with the
/// one before it. Relaying out after an edit starts at the row before the
/// edit, so an edit at the end of a long text costs a row or two. `widths` must outlive it.
class Layout {
 public:
  /// `floor` is a boundary that no cluster crosses: where the answer begins after the prompt.
  Layout(size_t columns, const TerminalWidths& widths, size_t floor = 0)
      : columns_(columns == 0 ? 1 : columns),
        widths_(&widths),
        floor_(floor),
        starts_{0},
        wholes_{{0, 0}} {}

  /// Lays `text` out again from the row before the one holding `from`; rows before it stay.
  void Update(std::string_view text, size_t from);

  /// The cell of the cluster at `offset`, or, for the text's end, the cell after the last
  /// cluster. A full row's end is the next row's start.
  Cell CellOf(std::string_view text, size_t offset) const;
  size_t RowOf(size_t offset) const;
  size_t RowStart(size_t row) const { return starts_[row]; }
  /// The first cluster that begins on a row, and its column: a row may begin with the rest of a
  /// cluster drawn as its characters (then `offset` may even be past the row, and `col` is the
  /// columns that rest takes on the row where the cluster ends).
  struct Whole {
    size_t offset;
    size_t col;
  };
  Whole FirstWhole(size_t row) const { return wholes_[row]; }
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
    const TerminalWidths::Measure measure = widths_->Of(cluster);
    return StandsIn(measure) ? 1 : static_cast<size_t>(measure.columns);
  }
  /// Whether `cluster` is shown as a one-column stand-in.
  bool StandsIn(std::string_view cluster) const { return StandsIn(widths_->Of(cluster)); }
  /// Whether a cluster wider than the window was ever laid out.
  bool overwide() const { return overwide_; }

 private:
  // A cluster wider than the window, unless drawn as its characters, each of which fits.
  bool StandsIn(const TerminalWidths::Measure& measure) const {
    return static_cast<size_t>(measure.columns) > columns_ && !(measure.parts && columns_ >= 2);
  }
  // Lays out the characters of a cluster drawn as its parts, from `pos` to `end`.
  void PlaceParts(std::string_view text, size_t pos, size_t end, size_t* row, size_t* col);

  size_t columns_;
  const TerminalWidths* widths_;
  size_t floor_;
  std::vector<size_t> starts_;  // the offset of the first character on each row
  std::vector<Whole> wholes_;   // and of the first cluster that begins on it
  Cell end_;
  bool ends_full_ = false;
  bool overwide_ = false;
  size_t unsure_ = std::string_view::npos;
};
