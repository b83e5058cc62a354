#include "screen.h"

#include <algorithm>
#include <string_view>

void Screen::Start(const LineBuffer& buffer) {
  layout_.Update(buffer.line(), 0);
  cursor_ = {};
  WriteRest(buffer, 0);
}

void Screen::DrawAll(const LineBuffer& buffer) {
  layout_.Update(buffer.line(), 0);
  cursor_ = {};
  out_ += '\r';
  DrawFrom(buffer, 0);
}

void Screen::Refresh(const LineBuffer& buffer, size_t changed) {
  if (changed != std::string::npos) {
    layout_.Update(buffer.line(), changed);
    const size_t row = layout_.RowOf(std::min(changed, buffer.line().size()));
    DrawFrom(buffer, row > 0 ? row - 1 : 0);
    return;
  }
  MoveTo(layout_.CellOf(buffer.line(), buffer.cursor()));
}

void Screen::Resize(const LineBuffer& buffer, size_t columns) {
  const bool below_full_end = layout_.ends_full() && cursor_ == layout_.end();
  layout_ = Layout(columns);
  layout_.Update(buffer.line(), 0);
  cursor_ = !below_full_end       ? layout_.CellOf(buffer.line(), buffer.cursor())
            : layout_.ends_full() ? layout_.end()
                                  : Cell{layout_.end().row + 1, 0};
  DrawFrom(buffer, 0);
}

void Screen::Finish() {
  MoveTo(layout_.end());
  // A full last row has already moved the cursor to the start of the next one.
  if (!layout_.ends_full()) {
    out_ += "\r\n";
  }
  cursor_ = {layout_.end().row + 1, 0};
}

void Screen::DrawFrom(const LineBuffer& buffer, size_t row) {
  MoveTo({row, 0});
  out_ += "\x1b[J";
  WriteRest(buffer, row);
}

void Screen::WriteRest(const LineBuffer& buffer, size_t row) {
  out_.append(std::string_view(buffer.line()).substr(layout_.RowStart(row)));
  cursor_ = layout_.end();
  if (layout_.ends_full()) {
    // The terminal holds the cursor on the full row's last column until the next character; the
    // layout has it at the start of the next row, where Enter's echo would put it too.
    out_ += "\r\n";
  }
  MoveTo(layout_.CellOf(buffer.line(), buffer.cursor()));
}

void Screen::MoveTo(Cell target) {
  if (target.row < cursor_.row) {
    out_ += "\x1b[" + std::to_string(cursor_.row - target.row) + "A";
  } else if (target.row > cursor_.row) {
    out_ += "\x1b[" + std::to_string(target.row - cursor_.row) + "B";
  }
  if (target.col != cursor_.col) {
    out_ += '\r';
    if (target.col > 0) {
      out_ += "\x1b[" + std::to_string(target.col) + "C";
    }
  }
  cursor_ = target;
}
