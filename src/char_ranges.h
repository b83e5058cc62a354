// The shape of the generated Unicode tables (sorted, inclusive ranges of code points, some with a
// value each) and the one lookup in them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

struct Range {
  char32_t lo;
  char32_t hi;
};

struct ValuedRange {
  char32_t lo;
  char32_t hi;
  unsigned char value;
};

/// Code points that a case mapping moves by `delta`: every `stride`th one from `lo` to `hi`.
struct CaseRange {
  char32_t lo;
  char32_t hi;
  int delta;
  unsigned char stride;
};

/// The range of `table` that holds `r`, or nullptr.
template <typename R, size_t N>
const R* RangeOf(const R (&table)[N], char32_t r) {
  const R* it = std::upper_bound(std::begin(table), std::end(table), r,
                                 [](char32_t v, const R& range) { return v < range.lo; });
  return it != std::begin(table) && r <= std::prev(it)->hi ? std::prev(it) : nullptr;
}

/// Whether `r` lies in one of the ranges.
template <size_t N>
bool InTable(const Range (&table)[N], char32_t r) {
  return RangeOf(table, r) != nullptr;
}

/// The value of the range that holds `r`, or 0.
template <size_t N>
unsigned char ValueIn(const ValuedRange (&table)[N], char32_t r) {
  const ValuedRange* range = RangeOf(table, r);
  return range != nullptr ? range->value : 0;
}
