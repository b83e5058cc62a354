// The screen: what the terminal shows of a prompt and its answer, and where its cursor is. The
// only part of the editor that makes escape sequences; it writes them into a text that the caller
// sends, so it can be checked without a terminal. Before it first draws a kind of cluster whose
// width terminals disagree on, it asks the terminal how wide that kind is.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "layout.h"
#include "line_buffer.h"
#include "question.h"
#include "resize.h"
#include "widths.h"

/// Where is your cursor (ESC [ 6 n), then what are you (ESC [ c, Primary Device Attributes): every
/// terminal answers the second, in order, so its answer coming first says the first gets none.
inline constexpr char kCursorQuestion[] = "\x1b[6n\x1b[c";

/// What this terminal was found to do, kept for the whole run: the widths it gives clusters, and
/// how it lays its lines out again on a resize.
struct TerminalHabits {
  TerminalWidths widths;
  RewrapHabit rewrap;
};

class Screen {
 public:
  /// `habits` must outlive it; `floor` is where the answer begins.
  /// `rows` is the screen's height, 0 where it is not known.
  Screen(size_t columns, TerminalHabits& habits, size_t floor, size_t rows = 0)
      : layout_(columns, habits.widths, floor),
        widths_(&habits.widths),
        rewrap_(&habits.rewrap),
        floor_(floor),
        rows_(rows) {}

  /// Shows the prompt, as its bytes are, from the start of the current row.
  void Start(const LineBuffer& buffer);
  /// Draws everything again from the start of the current row, which is where the prompt begins.
  void DrawAll(const LineBuffer& buffer);
  /// Shows what changed since the last call: the text from the row before `changed`, or, when
  /// only the cursor moved (`changed` is npos), the cursor. Where the text holds a cluster of a
  /// kind whose width is still to be asked, it asks instead, by drawing that cluster at the start
  /// of a row it is about to draw again and asking for the cursor's place; what changed is then
  /// shown once Answer or NoAnswer is called.
  void Refresh(const LineBuffer& buffer, size_t changed);
  /// Whether an answer to a question is awaited, and how long more, in milliseconds (0 once its
  /// time is up), or -1 where none is.
  bool awaiting() const { return question_.out(); }
  int AnswerWait() const { return question_.Wait(); }
  /// The terminal's answer: its cursor stood in `row` and `column` (counted from 1).
  void Answer(const LineBuffer& buffer, size_t row, size_t column);
  /// No answer came in time: nothing is asked again; what changed is shown as guessed.
  /// `late` where the answer may still come (the time for it is up), not where the terminal said
  /// it gives none: one that comes late is then not taken for the answer to a later question.
  void NoAnswer(const LineBuffer& buffer, bool late = false);
  /// Draws everything again for a terminal now `columns` wide, once the terminal has said where
  /// its cursor stands: a terminal that re-wraps its lines keeps the cursor on its character (or
  /// on the line of its own below a full last row), one that does not keeps it where it was.
  void Resize(const LineBuffer& buffer, size_t columns, size_t rows = 0);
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
  void Preview(std::string header_start) { preview_ = std::move(header_start); }

  /// The width the text is laid out for.
  size_t columns() const { return layout_.columns(); }
  /// What to send to the terminal for the calls since the last time; empties it.
  std::string TakeOutput() { return std::exchange(out_, {}); }

 private:
  // Whether the text takes more rows than the screen has: it then shows the rows around the
  // cursor, from the screen's top.
  bool Tall() const { return rows_ > 0 && layout_.end().row + 1 > rows_; }
  // Draws the preview row under the answer, the cursor at the answer's end; then the cursor
  // stands at the preview's end.
  void DrawPreview(const LineBuffer& buffer);
  void ErasePreview();
  // The columns of `text`'s clusters, counted no further than `limit`.
  size_t ColumnsOf(std::string_view text, size_t limit) const;
  // The rows `text` takes from a row's start, as the terminal wraps it.
  size_t RowsOf(std::string_view text) const;
  // Draws the text from `row` on over what the screen shows there.
  void DrawFrom(const LineBuffer& buffer, size_t row);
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
  // Shows what was held back while an answer was awaited.
  void ShowHeld(const LineBuffer& buffer);
  // After a resize: the terminal says its cursor stands in `screen_row` and `column` (from 0).
  void Placed(const LineBuffer& buffer, size_t screen_row, size_t column);
  // Puts the cursor where a resize left it.
  void MoveAs(ResizePlace place);
  // Asks for the width of the cluster at `offset`, drawing it at the start of `row`; false where
  // it would not fit there.
  bool Ask(const LineBuffer& buffer, size_t offset, size_t row);

  Layout layout_;
  TerminalWidths* widths_;
  RewrapHabit* rewrap_;
  size_t floor_;
  TerminalQuestion question_;
  ResizeExpectation expected_;  // where the last resize may have left the cursor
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
  size_t asked_ = 0;           // where the cluster asked about begins
  std::string asked_cluster_;  // and what it was
  bool held_ = false;          // what changed while awaiting is still to be shown
  size_t held_from_ = std::string::npos;
  std::string preview_;     // the header's start, where the header is previewed
  size_t preview_row_ = 0;  // the row it is shown on, where it is
  bool preview_shown_ = false;
  bool erase_after_ = false;  // what is below the text is erased once it is written
  Cell cursor_;               // where the terminal's cursor is
  std::string out_;
};
