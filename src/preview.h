// The header's preview: what the row under the subject shows while it is typed, the header as the
// commit will hold it and its width against git's 50 and 72 columns, as one value. Pure: the
// screen draws it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "widths.h"

struct HeaderPreview {
  /// The header's width as `git log --oneline` shows it, counted up to kCounted columns.
  static constexpr size_t kCounted = 1000;
  /// The width a subject line should keep to, and the most it should reach.
  static constexpr size_t kShort = 50;
  static constexpr size_t kLong = 72;

  enum class Colour { kDim, kYellow, kRed };

  std::string count;  // "[30/50]", "[52/72]", "[1000+/72]": "+" where it counted no further
  Colour colour = Colour::kDim;  // dim up to kShort, yellow up to kLong, red beyond
  std::string text;              // the header, cut with "..." to the room the row leaves it
  size_t text_columns = 0;
};

/// The preview of the header `header_start` (the type and the scope) and `answer` (trimmed, as
/// the commit takes it) make, for a row of `columns` that its last column stays out of, with
/// clusters as wide as `widths` says. Nothing where the row is too narrow to show it.
std::optional<HeaderPreview> PreviewHeader(std::string_view header_start, std::string_view answer,
                                           size_t columns, const TerminalWidths& widths);

/// What differs between two previews on one row: the count's bytes from `count_from` to
/// `count_to` (none where they meet), and the header from byte `text_from`, a cluster boundary of
/// both, which stands `text_col` columns into it (`text_changed` where it differs at all).
/// `whole` where the count's length or colour differs: what follows it moves, so the row is drawn
/// anew.
struct PreviewDifference {
  bool whole = false;
  size_t count_from = 0;
  size_t count_to = 0;
  bool text_changed = false;
  size_t text_from = 0;
  size_t text_col = 0;
};
PreviewDifference ComparePreviews(const HeaderPreview& was, const HeaderPreview& now,
                                  const TerminalWidths& widths);

/// The longest beginning of `text` of at most `limit` bytes that ends on a cluster boundary.
size_t ClusterCut(std::string_view text, size_t limit);
