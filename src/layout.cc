#include "layout.h"

#include <algorithm>

#include "chars.h"

size_t Layout::RowOf(size_t offset) const {
  return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                             starts_.begin()) -
         1;
}

void Layout::Update(std::string_view text, size_t from) {
  // Malformed bytes just before an edit may now begin a character that reaches into it, and the
  // edit can let the first character of a row fit into the row before: start a row earlier.
  from = std::min(from, text.size());
  size_t row = RowOf(from >= 3 ? from - 3 : 0);
  if (row > 0) {
    --row;
  }
  starts_.resize(row + 1);
  size_t pos = starts_[row];
  size_t col = 0;
  while (pos < text.size()) {
    const Rune r = DecodeRune(text.substr(pos));
    const auto width = static_cast<size_t>(DisplayWidth(r.value));
    if (width > 0 && col > 0 && col + width > columns_) {
      ++row;
      col = 0;
      starts_.push_back(pos);
    }
    col += width;
    pos += r.size;
  }
  ends_full_ = col >= columns_;
  end_ = ends_full_ ? Cell{row + 1, 0} : Cell{row, col};
}

Cell Layout::CellOf(std::string_view text, size_t offset) const {
  if (offset >= text.size()) {
    return end_;
  }
  const size_t row = RowOf(offset);
  size_t col = 0;
  for (size_t pos = starts_[row]; pos < offset;) {
    const Rune r = DecodeRune(text.substr(pos));
    col += static_cast<size_t>(DisplayWidth(r.value));
    pos += r.size;
  }
  return col >= columns_ ? Cell{row + 1, 0} : Cell{row, col};
}
