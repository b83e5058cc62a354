/*
 * Writes the preview as terminal escapes and keeps what was drawn in `shown_`, and its row in
 * `row_`, as the base for the next change. Draw writes the whole row; Change rewrites the parts
 * that differ, or goes through Erase and Draw when the count's length or colour differs. When the
 * row is too narrow, `shown_` ends up empty.
 */
#include "preview_row.h"

namespace {

// The count's colour by the header's width; the header itself is dim.
constexpr const char* kColours[] = {"\x1b[2m", "\x1b[33m", "\x1b[31m"};
// Must stay equal to the first of kColours: Change runs on from a dim count into the text without
// setting the style again.
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kPlain = "\x1b[m";

}  // namespace

void PreviewRow::Draw(FrameWriter& out, const Layout& layout, std::string_view answer,
                      const TerminalWidths& widths) {
  shown_.reset();
  if (start_.empty()) {
    return;
  }
  std::optional<HeaderPreview> preview = PreviewHeader(start_, answer, layout.columns(), widths);
  if (!preview) {
    return;
  }
  const size_t row = layout.end().row + 1;
  out.MoveTo(layout.end());
  out.Add("\r\n\x1b[K");
  out.Add(kColours[static_cast<int>(preview->colour)]);
  out.Add(preview->count);
  out.Add(kPlain);
  out.Add(' ');
  out.Add(kDim);
  out.Add(preview->text);
  out.Add(kPlain);
  out.Redraws();
  // The count is ASCII, so its bytes are its columns: "[30/50]" and 30 columns of text end at 7 +
  // 1 + 30 = 38.
  out.Place({row, preview->count.size() + 1 + preview->text_columns});
  row_ = row;
  shown_ = std::move(preview);
}

void PreviewRow::Change(FrameWriter& out, const Layout& layout, std::string_view answer,
                        const TerminalWidths& widths) {
  std::optional<HeaderPreview> now = PreviewHeader(start_, answer, layout.columns(), widths);
  if (!now) {
    Erase(out);
    return;
  }
  // Call this only while the row is shown, as `shown_` is read without a check, and while the
  // answer still ends on the row above `row_`.
  const PreviewDifference difference = ComparePreviews(*shown_, *now, widths);
  if (difference.whole) {
    Erase(out);  // what follows the count moves: drawn anew
    Draw(out, layout, answer, widths);
    return;
  }
  const size_t count_size = now->count.size();
  bool styled = false;  // a colour is set
  if (difference.count_from < difference.count_to) {
    out.MoveTo({row_, difference.count_from});
    out.Add(kColours[static_cast<int>(now->colour)]);
    out.Add(std::string_view(now->count)
                .substr(difference.count_from, difference.count_to - difference.count_from));
    styled = true;
    out.Place({row_, difference.count_to});
    out.Run();
  }
  if (difference.text_changed) {
    out.MoveTo({row_, count_size + 1 + difference.text_col});
    if (!styled || now->colour != HeaderPreview::Colour::kDim) {
      if (styled) {
        out.Add(kPlain);
      }
      out.Add(kDim);
      styled = true;
    }
    out.Add(std::string_view(now->text).substr(difference.text_from));
    out.Place({row_, count_size + 1 + now->text_columns});
    out.Run();
    // A shorter text leaves old cells behind it: from "fix: ab" to "fix: a" nothing is written
    // above, and this erase removes the "b".
    if (shown_->text_columns > now->text_columns) {
      out.Add(kPlain);
      out.Add("\x1b[K");
      styled = false;
      out.Redraws();
    }
  }
  if (styled) {
    out.Add(kPlain);
  }
  shown_ = std::move(now);
}

void PreviewRow::Erase(FrameWriter& out) {
  if (shown_) {
    out.MoveTo({row_, 0});
    out.Add("\x1b[K");
    out.Redraws();
    shown_.reset();
  }
}
