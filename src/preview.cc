/*
 * Turns the header's start and the typed answer into a width count, a colour and a text that fits
 * one row, then finds the stretches in which two such results differ. Cuts fall between clusters,
 * so no drawn character is split. PreviewHeader bounds the bytes with ClusterCut before it
 * measures anything. No state is kept between calls.
 */
#include "preview.h"

#include <algorithm>
#include <cstdint>

#include "graphemes.h"
#include "text.h"

std::optional<HeaderPreview> PreviewHeader(std::string_view header_start, std::string_view answer,
                                           size_t columns, const TerminalWidths& widths) {
  constexpr size_t kCounted = HeaderPreview::kCounted;
  HeaderPreview preview;
  // A long answer is read only as far as the count can take.
  answer = TrimSpace(answer);
  std::string header(header_start);
  // At most 4000 bytes of the answer are copied; when some are left out, the size comparison below
  // sets `more`, and the count gets its "+".
  header.append(answer.substr(0, ClusterCut(answer, 4 * kCounted)));
  const size_t counted = widths.Columns(header, kCounted + 1);
  const bool more = counted > kCounted || header.size() < header_start.size() + answer.size();
  const size_t width = std::min(counted, kCounted);
  std::string count = "[";
  count += std::to_string(width);
  count += more ? "+" : "";
  // The goal changes past 50: 50 columns give "[50/50]", 51 give "[51/72]", and 73 give "[73/72]"
  // in red.
  count += width > HeaderPreview::kShort ? "/72]" : "/50]";
  preview.count = std::move(count);
  preview.colour = width > HeaderPreview::kLong    ? HeaderPreview::Colour::kRed
                   : width > HeaderPreview::kShort ? HeaderPreview::Colour::kYellow
                                                   : HeaderPreview::Colour::kDim;
  // One row: the count, a space, and the header cut to what is left ("..." where it is cut),
  // with room for at least four columns of it, never into the last column.
  if (columns < preview.count.size() + 2 + 4) {
    return std::nullopt;
  }
  // The check above keeps this from wrapping below zero and leaves at least 4, so one column
  // remains after "..." takes 3. With 80 columns and "[30/50]", room is 80 - 1 - 7 - 1 = 71.
  const size_t room = columns - 1 - preview.count.size() - 1;
  const size_t limit = width <= room && !more ? room : room - 3;
  for (size_t pos = 0; pos < header.size();) {
    const size_t end = ClusterEnd(header, pos);
    const std::string_view cluster = std::string_view(header).substr(pos, end - pos);
    const auto w = static_cast<size_t>(widths.Width(cluster));
    if (preview.text_columns + w > limit) {
      preview.text += "...";
      preview.text_columns += 3;
      break;
    }
    preview.text.append(cluster);
    preview.text_columns += w;
    pos = end;
  }
  return preview;
}

PreviewDifference ComparePreviews(const HeaderPreview& was, const HeaderPreview& now,
                                  const TerminalWidths& widths) {
  PreviewDifference difference;
  if (now.count.size() != was.count.size() || now.colour != was.colour) {
    difference.whole = true;
    return difference;
  }
  const std::string& count = now.count;
  size_t& from = difference.count_from;
  size_t& to = difference.count_to;
  to = count.size();
  // The equal lengths checked above keep this index valid in both. From "[29/50]" to "[30/50]" the
  // scans stop at 1 and 3, leaving "30".
  while (from < to && count[from] == was.count[from]) {
    ++from;
  }
  while (to > from && count[to - 1] == was.count[to - 1]) {
    --to;
  }
  const std::string_view texts[] = {now.text, was.text};
  difference.text_changed = now.text != was.text;
  difference.text_from = CommonClusterPrefix(texts);
  difference.text_col = widths.Columns(texts[0].substr(0, difference.text_from), SIZE_MAX);
  return difference;
}

size_t ClusterCut(std::string_view text, size_t limit) {
  if (text.size() <= limit || limit == 0) {
    return std::min(text.size(), limit);
  }
  size_t at = limit;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
    --at;  // back to a character's first byte
  }
  if (at == 0) {
    return 0;
  }
  // A character's start may still lie inside a cluster. For "a", then "e" with a two-byte
  // combining accent, limit 3 steps back to 2; that cluster spans 1 to 4, so the cut is 1.
  const size_t start = ClusterStart(text, 0, at);
  const size_t end = ClusterEnd(text, start);
  return end <= at ? end : start;
}
