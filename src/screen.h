// The screen: what the terminal shows of a prompt and its answer, and where its cursor is. The
// only part of the editor that makes escape sequences; it writes them into a text that the caller
// sends, so it can be checked without a terminal.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "layout.h"
#include "line_buffer.h"

class Screen {
 public:
  explicit Screen(size_t columns) : layout_(columns) {}

  /// Shows the prompt, as its bytes are, from the start of the current row.
  void Start(const LineBuffer& buffer);
  /// Draws everything again from the start of the current row, which is where the prompt begins.
  void DrawAll(const LineBuffer& buffer);
  /// Shows what changed since the last call: the text from the row before `changed`, or, when
  /// only the cursor moved (`changed` is npos), the cursor.
  void Refresh(const LineBuffer& buffer, size_t changed);
  /// Draws everything again for a terminal now `columns` wide. A terminal that rewraps its lines
  /// keeps the cursor on the same character, so it now stands where the new layout puts it; after
  /// a full last row it stands on the line of its own that follows the text.
  void Resize(const LineBuffer& buffer, size_t columns);
  /// Ends the answer's last row as the terminal's own echo of Enter would.
  void Finish();

  /// What to send to the terminal for the calls since the last time; empties it.
  std::string TakeOutput() { return std::exchange(out_, {}); }

 private:
  // Draws the text from `row` on over what the screen shows there.
  void DrawFrom(const LineBuffer& buffer, size_t row);
  // Writes the text from `row` on, from the start of that row, and puts the cursor in place.
  void WriteRest(const LineBuffer& buffer, size_t row);
  void MoveTo(Cell target);

  Layout layout_;
  Cell cursor_;  // where the terminal's cursor is
  std::string out_;
};
