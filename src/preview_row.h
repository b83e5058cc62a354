// The preview row: the header's preview (preview.h) drawn on the row under the answer, and kept
// as drawn, so that a change rewrites only the count's changed digits and the header from its
// first changed cluster.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "frame.h"
#include "layout.h"
#include "preview.h"
#include "widths.h"

class PreviewRow {
 public:
  /// Previews the headers that begin with `header_start` (the type and the scope); none where it
  /// is empty.
  void Start(std::string header_start) { start_ = std::move(header_start); }
  bool wanted() const { return !start_.empty(); }
  bool shown() const { return shown_.has_value(); }
  /// What the row shows, without its colours; empty where it is not shown.
  std::string text() const { return shown_ ? shown_->count + ' ' + shown_->text : std::string(); }
  /// The terminal no longer shows it: the screen was cleared.
  void Forget() { shown_.reset(); }
  /// Draws the preview of `answer` on the row under `layout`'s end, from the cursor at that end;
  /// the cursor is left at the preview's end. Nothing where the row is too narrow for it.
  void Draw(FrameWriter& out, const Layout& layout, std::string_view answer,
            const TerminalWidths& widths);
  /// Rewrites what differs between the preview shown and that of `answer`, on the same row.
  void Change(FrameWriter& out, const Layout& layout, std::string_view answer,
              const TerminalWidths& widths);
  /// Erases the row where it is shown.
  void Erase(FrameWriter& out);

 private:
  std::string start_;
  size_t row_ = 0;                      // the row it is shown on, where it is
  std::optional<HeaderPreview> shown_;  // as drawn, where it is shown
};
