// The layout: where each character of a text falls on a terminal of a given width, kept up to date
// from the row of an edit on.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

/// A row and column on the screen, counted from the row where the prompt begins.
struct Cell {
  size_t row = 0;
  size_t col = 0;
  bool operator==(const Cell&) const = default;
};

/// Where the characters of a text fall on a terminal `columns` wide, the way the terminal wraps
/// them: a character that does not fit in what is left of a row goes to the next one, a zero-width
/// one stays with the character before it. Relaying out after an edit starts at the row before
/// the edit, so an edit at the end of a long text costs a row or two.
class Layout {
 public:
  explicit Layout(size_t columns) : columns_(columns == 0 ? 1 : columns), starts_{0} {}

  /// Lays `text` out again from the row before the one holding `from`; rows before it stay.
  void Update(std::string_view text, size_t from);

  /// The cell of the character at `offset`, or, for the text's end, the cell after the last
  /// character. A full row's end is the next row's start.
  Cell CellOf(std::string_view text, size_t offset) const;
  size_t RowOf(size_t offset) const;
  size_t RowStart(size_t row) const { return starts_[row]; }
  /// The cell after the last character, and whether the last row is exactly full (a terminal then
  /// holds the cursor at its last column until the next character).
  Cell end() const { return end_; }
  bool ends_full() const { return ends_full_; }

 private:
  size_t columns_;
  std::vector<size_t> starts_;  // the offset of the first character on each row
  Cell end_;
  bool ends_full_ = false;
};
