// The screen: what the terminal shows of a prompt and its answer, and where its cursor is. It
// decides what is drawn and writes it into a frame (frame.h) that the caller sends, so it can be
// checked without a terminal; the preview row is drawn by its own part (preview_row.h). It only
// draws: when to ask the terminal first is the display's (display.h).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "frame.h"
#include "layout.h"
#include "line_buffer.h"
#include "preview_row.h"
#include "resize.h"
#include "widths.h"

class Screen {
 public:
  /// `widths` must outlive it; `floor` is where the answer begins.
  /// `rows` is the screen's height, 0 where it is not known.
  Screen(size_t columns, TerminalWidths& widths, size_t floor, size_t rows = 0)
      : layout_(columns, widths, floor), widths_(&widths), floor_(floor), rows_(rows) {}

  /// Shows the prompt, as its bytes are, from the start of the current row.
  void Start(const LineBuffer& buffer);
  /// Draws everything again from the start of the current row, which is where the prompt begins.
  void DrawAll(const LineBuffer& buffer);
  /// Shows what changed since the last call: the text from the row before `changed`, or, when
  /// only the cursor moved (`changed` is npos), the cursor.
  void Refresh(const LineBuffer& buffer, size_t changed);
  /// Lays the text out again from `changed` on; the row a redraw of it starts from.
  size_t Relayout(const LineBuffer& buffer, size_t changed);
  /// Draws the text from `row` on over what the screen shows there.
  void DrawFrom(const LineBuffer& buffer, size_t row);
  /// Shows the text changed from `changed` on, laid out again (Relayout) with `row` its row to
  /// draw from: where the screen knows what the terminal shows, only the difference is written;
  /// otherwise everything from `row` on, as DrawFrom.
  void Draw(const LineBuffer& buffer, size_t changed, size_t row);
  /// Draws the cluster at `offset` alone at the start of `row`, then asks the terminal where its
  /// cursor stands; its size in bytes, or 0 where it would not fit there (however wide a
  /// terminal makes it, it must not reach the row's end, or the column would not tell its width).
  size_t DrawAlone(const LineBuffer& buffer, size_t offset, size_t row);
  /// Asks the terminal where its cursor stands.
  void AskWhereTheCursorIs() { out_.AskWhereTheCursorIs(); }
  /// Lays the text out for a terminal now `columns` wide (and `rows` high, where not 0); where the
  /// terminal may have left the cursor. `before` is where it stood before a burst of sizes began,
  /// where one did.
  ResizeExpectation Resize(const LineBuffer& buffer, size_t columns, size_t rows,
                           std::optional<Cell> before);
  /// Puts the cursor where a resize left it.
  void MoveAs(ResizePlace place);
  /// After a resize, the cursor is `place`, on the screen's row `screen_row` (from 0): which of
  /// the layout's rows the screen shows follows.
  void Placed(ResizePlace place, size_t screen_row);
  /// Clears the screen and draws the prompt and the answer at its top.
  void Clear(const LineBuffer& buffer);
  /// Shows `items` two spaces apart on the rows below the answer, as many as leave the prompt and
  /// the answer room on the screen below them (then "…"), and the prompt and answer again.
  void List(const LineBuffer& buffer, std::span<const std::string_view> items);
  /// Ends the answer's last row as the terminal's own echo of Enter would.
  void Finish(const LineBuffer& buffer);

  /// Shows, on the row under the answer, the message's header as it will be: `header_start`
  /// (the type and the scope) then the answer, with its width against 50 and 72 columns. The
  /// row is left out where the screen has no room for it, and erased when the answer is done.
  void Preview(std::string header_start) { preview_.Start(std::move(header_start)); }

  const Layout& layout() const { return layout_; }
  /// Whether the text takes more rows than the screen has: it then shows the rows around the
  /// cursor, from the screen's top.
  bool Tall() const { return rows_ > 0 && layout_.end().row + 1 > rows_; }
  /// The width the text is laid out for.
  size_t columns() const { return layout_.columns(); }
  /// What to send to the terminal for the calls since the last time; empties it.
  std::string TakeOutput() { return TakeFrame().bytes; }
  /// What to send, marked by what made it: a frame.
  Frame TakeFrame() { return out_.Take(); }

 private:
  // Writes only what differs between what the terminal shows and the text changed from
  // `changed` on; false, having written nothing, where that cannot be told.
  bool DrawChange(const LineBuffer& buffer, size_t changed);
  // Draws the preview row under the answer, where the screen has room for it; then the cursor
  // stands at the preview's end.
  void DrawPreview(const LineBuffer& buffer);
  // The text was drawn from offset `from` on, `to_end` where up to its end: what the screen
  // shows follows.
  void Drawn(const LineBuffer& buffer, size_t from, bool to_end);
  // `text` as one item of a list: cut short of a row, with "…" where it is cut.
  std::string CutToColumns(std::string_view text) const;
  // The rows `text` takes from a row's start, as the terminal wraps it.
  size_t RowsOf(std::string_view text) const;
  // The same, up to the start of `stop_row` (npos: to the end).
  void DrawRows(const LineBuffer& buffer, size_t row, size_t stop_row);
  // The same for a text taller than the screen: the rows shown follow the cursor.
  void DrawWindow(const LineBuffer& buffer, size_t row);
  // Erases from the cursor to the screen's end; `whole_row` when nothing is to be written on the
  // cursor's row.
  void Erase(bool whole_row);
  // Writes the text from offset `from` on, from where the cursor stands, up to the start of
  // `stop_row`, and puts the cursor in place.
  void WriteRows(const LineBuffer& buffer, size_t from, size_t stop_row);
  // Writes the text from `from` to `to`, with a stand-in for each cluster wider than the window.
  void Append(std::string_view line, size_t from, size_t to);
  void MoveTo(Cell target);

  Layout layout_;
  TerminalWidths* widths_;
  size_t floor_;
  size_t rows_;
  // The rows of the layout the screen shows. `first` is the layout's row on the screen's top row
  // where the prompt's first rows are above it: pushed into the terminal's history by a
  // re-wrapping terminal on a resize, or not shown because the text is taller than the screen.
  struct Viewport {
    enum class Top {
      kUnknown,  // where the prompt's first row is on the screen is not known
      kPinned,   // `first` is known to be on the screen's top row
      kWindow,   // so, and the text is shown through a window of the screen's height
    };
    size_t first = 0;
    Top top = Top::kUnknown;
    bool pinned() const { return top != Top::kUnknown; }
    bool window() const { return top == Top::kWindow; }
  };
  Viewport view_;
  // What the terminal shows of the text, as far as it is known: the text as last drawn (each draw
  // replaces it from where it began) and the cell after its end. `known` where each of its rows
  // was drawn since the terminal last changed them itself or was asked a question on one (a
  // resize, a width asked, a clear, a text taller than the screen).
  struct Shown {
    std::string line;
    Cell end;
    bool known = false;
  };
  Shown shown_;
  PreviewRow preview_;
  bool erase_after_ = false;  // what is below the text is erased once it is written
  FrameWriter out_;           // the frame being made, and where the terminal's cursor is
};
