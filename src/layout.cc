#include "layout.h"

#include <algorithm>

#include "chars.h"
#include "graphemes.h"

size_t Layout::RowOf(size_t offset) const {
  return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                             starts_.begin()) -
         1;
}

size_t Layout::ClusterAfter(std::string_view text, size_t pos) const {
  // ASCII before ASCII is a cluster by itself: no need for the rules.
  if (static_cast<unsigned char>(text[pos]) < 0x80 &&
      (pos + 1 == text.size() || static_cast<unsigned char>(text[pos + 1]) < 0x80)) {
    return pos + 1;
  }
  return pos < floor_ ? ClusterEnd(text.substr(0, floor_), pos) : ClusterEnd(text, pos);
}

void Layout::Update(std::string_view text, size_t from) {
  // Malformed bytes just before an edit may now begin a character that reaches into it, a mark
  // may join the cluster before it, and the edit can let the first cluster of a row fit into the
  // row before: start a row earlier.
  from = std::min(from, text.size());
  size_t row = RowOf(from >= 3 ? from - 3 : 0);
  if (row > 0) {
    --row;
  }
  while (row > 0 && wholes_[row].offset != starts_[row]) {
    --row;  // a row that begins inside a cluster is laid out again with the cluster's start
  }
  starts_.resize(row + 1);
  wholes_.resize(row + 1);
  size_t pos = starts_[row];
  size_t col = 0;
  unsure_ = std::string_view::npos;
  while (pos < text.size()) {
    const size_t end = ClusterAfter(text, pos);
    const std::string_view cluster = text.substr(pos, end - pos);
    const TerminalWidths::Measure measure = widths_->Of(cluster);
    overwide_ = overwide_ || static_cast<size_t>(measure.columns) > columns_;
    if (measure.unsure && unsure_ == std::string_view::npos) {
      unsure_ = pos;
    }
    if (measure.parts && columns_ >= 2) {
      PlaceParts(text, pos, end, &row, &col);
      pos = end;
      continue;
    }
    const size_t width = StandsIn(measure) ? 1 : static_cast<size_t>(measure.columns);
    if (width > 0 && col > 0 && col + width > columns_) {
      ++row;
      col = 0;
      starts_.push_back(pos);
      wholes_.push_back({pos, 0});
    }
    col += width;
    pos = end;
  }
  ends_full_ = col >= columns_;
  end_ = ends_full_ ? Cell{row + 1, 0} : Cell{row, col};
}

void Layout::PlaceParts(std::string_view text, size_t pos, size_t end, size_t* row, size_t* col) {
  // As the terminal wraps characters: a row may begin inside the cluster.
  const size_t first_row = *row;
  while (pos < end) {
    const Rune r = DecodeRune(text.substr(pos, end - pos));
    const auto width = static_cast<size_t>(widths_->PartWidth(r.value));
    if (width > 0 && *col > 0 && *col + width > columns_) {
      ++*row;
      *col = 0;
      starts_.push_back(pos);
      wholes_.push_back({end, 0});
    }
    *col += width;
    pos += r.size;
  }
  if (*row != first_row) {
    wholes_.back().col = *col;
  }
}

Cell Layout::CellOf(std::string_view text, size_t offset) const {
  if (offset >= text.size()) {
    return end_;
  }
  const size_t row = RowOf(offset);
  size_t col = wholes_[row].col;
  for (size_t pos = wholes_[row].offset; pos < offset;) {
    const size_t end = ClusterAfter(text, pos);
    col += ColumnsOf(text.substr(pos, end - pos));
    pos = end;
  }
  return col >= columns_ ? Cell{row + 1, 0} : Cell{row, col};
}
