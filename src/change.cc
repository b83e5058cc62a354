#include "change.h"

#include <algorithm>

namespace {

// The latest offset at or before `p` where both texts have a cluster boundary; they are the same
// before `p`. From the first whole cluster of a row at or before p's, cluster by cluster: both
// texts break alike before p, as a break depends only on the characters around it.
size_t SharedBoundary(std::string_view was, std::string_view now, size_t p, const Layout& layout) {
  if (p == 0) {
    return 0;
  }
  size_t row = layout.RowOf(p - 1);
  while (row > 0 && layout.FirstWhole(row).offset > p - 1) {
    --row;
  }
  for (size_t pos = layout.FirstWhole(row).offset;;) {
    const size_t end = layout.ClusterAfter(now, pos);
    if (end >= p) {
      return end == p && layout.ClusterAfter(was, pos) == p ? p : pos;
    }
    pos = end;
  }
}

// Whether every row the text reaches from `change` on begins with a whole cluster right after a
// full row, as the terminal wraps a text written across the rows' ends.
bool WrapsAsLaidOut(std::string_view now, const TextChange& change, const Layout& layout) {
  size_t row = change.at.row;
  size_t col = change.at.col;
  for (size_t pos = change.from; pos < now.size();) {
    if (row + 1 < layout.rows() && pos >= layout.RowStart(row + 1)) {
      if (pos != layout.RowStart(row + 1) || layout.FirstWhole(row + 1).offset != pos ||
          col < layout.columns()) {
        return false;
      }
      ++row;
      col = 0;
    }
    const size_t end = layout.ClusterAfter(now, pos);
    col += layout.ColumnsOf(now.substr(pos, end - pos));
    pos = end;
  }
  return true;
}

}  // namespace

WrapStart WrapOnto(std::string_view text, size_t row, const Layout& layout) {
  WrapStart start{layout.RowStart(row), {row, 0}};
  const Layout::Whole whole = layout.FirstWhole(row - 1);
  if (whole.offset != layout.RowStart(row - 1)) {
    start = {layout.RowStart(row - 1), {row - 1, 0}, true};
  }
  size_t col = whole.col;
  for (size_t pos = whole.offset; pos < layout.RowStart(row);) {
    const size_t end = layout.ClusterAfter(text, pos);
    const size_t width = layout.ColumnsOf(text.substr(pos, end - pos));
    if (width > 0) {
      start.from = pos;
      start.at = {row - 1, col};
    }
    col += width;
    pos = end;
  }
  return start;
}

std::optional<TextChange> FindChange(std::string_view was, std::string_view now, size_t changed,
                                     const Layout& layout) {
  size_t p = std::min({changed, now.size(), was.size()});
  while (p < now.size() && p < was.size() && now[p] == was[p]) {
    ++p;
  }
  TextChange change;
  change.first = SharedBoundary(was, now, p, layout);
  change.from = change.first;
  change.at = layout.CellOf(now, change.first);
  if (const size_t row = layout.RowOf(change.first);
      change.first < now.size() && row > 0 && layout.RowStart(row) == change.first) {
    const WrapStart start = WrapOnto(now, row, layout);
    if (start.split) {
      return std::nullopt;  // a cluster drawn as its characters, across rows
    }
    change.from = start.from;
    change.at = start.at;
  }
  if (!WrapsAsLaidOut(now, change, layout)) {
    return std::nullopt;
  }
  return change;
}
