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
  if (awaiting_) {
    held_ = true;
    held_from_ = std::min(held_from_, changed);
    return;
  }
  if (changed != std::string::npos) {
    layout_.Update(buffer.line(), changed);
    const size_t row = layout_.RowOf(std::min(changed, buffer.line().size()));
    const size_t from = row > 0 ? row - 1 : 0;
    if (layout_.unsure() != std::string::npos && Ask(buffer, layout_.unsure(), from)) {
      held_ = true;
      held_from_ = changed;
      return;
    }
    DrawFrom(buffer, from);
    return;
  }
  MoveTo(layout_.CellOf(buffer.line(), buffer.cursor()));
}

bool Screen::Ask(const LineBuffer& buffer, size_t offset, size_t row) {
  const std::string_view cluster = std::string_view(buffer.line()).substr(offset);
  const size_t size = layout_.ClusterAfter(buffer.line(), offset) - offset;
  // Drawn at a row's start, the cluster must not reach the row's end, however wide a terminal
  // makes it: the answer's column tells its width only if it did not wrap.
  constexpr size_t kLongest = 32;
  if (size > kLongest || layout_.columns() < 2 * size + 2) {
    return false;
  }
  MoveTo({row, 0});
  out_.append(cluster.substr(0, size));
  out_ += "\x1b[6n\r";
  asked_ = offset;
  asked_end_ = offset + size;
  awaiting_ = true;
  ++questions_;
  return true;
}

void Screen::Answer(const LineBuffer& buffer, size_t row, size_t column) {
  if (!awaiting_) {
    return;  // an answer that came too late, or to a question asked of another screen
  }
  if (asked_place_) {
    // The cursor's screen row tells how many rows above it are still on the screen.
    const size_t reachable = row > 0 ? row - 1 : 0;
    unreachable_ = cursor_.row > reachable ? cursor_.row - reachable : 0;
    ShowHeld(buffer, true);
    return;
  }
  widths_->Learn(std::string_view(buffer.line()).substr(asked_, asked_end_ - asked_),
                 static_cast<int>(column > 0 ? column - 1 : 0));
  ShowHeld(buffer);
}

void Screen::NoAnswer(const LineBuffer& buffer) {
  if (awaiting_) {
    if (!asked_place_) {
      widths_->GiveUp();
    }
    ShowHeld(buffer, false);
  }
}

void Screen::ShowHeld(const LineBuffer& buffer, bool answered) {
  awaiting_ = false;
  held_ = false;
  if (asked_place_) {
    asked_place_ = false;
    held_from_ = std::string::npos;
    if (answered) {
      // Knowing what is on the screen, draw it again: a terminal's re-wrapping is not always
      // the layout's (tmux 3.3 loses the second of two rows a wide character ended early).
      layout_.Update(buffer.line(), 0);
      DrawFrom(buffer, 0);
    } else {
      Refresh(buffer, std::string::npos);
    }
    return;
  }
  // The row asked on shows the cluster asked about: it is drawn again with what changed.
  Refresh(buffer, std::min(held_from_, asked_));
  held_from_ = std::string::npos;
}

void Screen::Resize(const LineBuffer& buffer, size_t columns) {
  const bool below_full_end = layout_.ends_full() && cursor_ == layout_.end();
  // While a question about widths is out, the screen does not show the text yet.
  const bool unshown = awaiting_ || held_;
  awaiting_ = false;
  held_ = false;
  held_from_ = std::string::npos;
  layout_ = Layout(columns, *widths_, floor_);
  layout_.Update(buffer.line(), 0);
  cursor_ = !below_full_end       ? layout_.CellOf(buffer.line(), buffer.cursor())
            : layout_.ends_full() ? layout_.end()
                                  : Cell{layout_.end().row + 1, 0};
  if (unshown) {
    DrawFrom(buffer, 0);
    return;
  }
  // The editor's rows are written across their ends, so a terminal that re-wraps its lines has
  // laid the prompt and the answer out for the new width just as the layout does, with the
  // cursor on its character; the prompt's first rows may have gone into its history, where
  // nothing can reach them. So nothing is drawn: only the cursor leaves the row of its own
  // below a full last row, where the last row is full no more, and the row of its own below a
  // last row that the new width fills exactly, where the terminal holds it at the last column.
  if (!below_full_end && layout_.ends_full() && buffer.cursor() == buffer.line().size()) {
    out_ += "\r\n";
  }
  MoveTo(layout_.CellOf(buffer.line(), buffer.cursor()));
  // Where the terminal put the rows above the cursor is for it to say: ask.
  if (widths_->asking()) {
    out_ += "\x1b[6n";
    awaiting_ = true;
    asked_place_ = true;
    held_ = false;
    held_from_ = std::string::npos;
    ++questions_;
  }
}

void Screen::Clear(const LineBuffer& buffer) {
  awaiting_ = false;  // the row asked on is gone with the rest
  held_ = false;
  held_from_ = std::string::npos;
  out_ += "\x1b[H\x1b[2J";
  unreachable_ = 0;
  Start(buffer);
}

void Screen::List(const LineBuffer& buffer, std::string_view text) {
  Finish(buffer);
  out_.append(text);
  out_ += "\r\n";
  Start(buffer);
}

void Screen::Finish(const LineBuffer& buffer) {
  if (awaiting_) {
    // Enter came before the answer: what changed is shown as guessed, and the kind is asked
    // about again when it is next drawn.
    awaiting_ = false;
    layout_.Update(buffer.line(), std::min(held_from_, asked_));
    const size_t row = layout_.RowOf(std::min(held_from_, asked_));
    DrawFrom(buffer, row > 0 ? row - 1 : 0);
  }
  MoveTo(layout_.end());
  // A full last row has already moved the cursor to the start of the next one.
  if (!layout_.ends_full()) {
    out_ += "\r\n";
  }
  cursor_ = {layout_.end().row + 1, 0};
}

void Screen::DrawFrom(const LineBuffer& buffer, size_t row) {
  // From the last character of the row before, so that the terminal itself wraps onto this row:
  // a terminal that re-wraps its lines on a resize then knows the two rows are one line. Moving
  // onto the row's start instead would leave them apart.
  // Rows pushed above the screen cannot be drawn on: start at the first one still on it.
  row = std::max(row, unreachable_);
  size_t from = layout_.RowStart(row);
  Cell at{row, 0};
  if (row > unreachable_) {
    const std::string_view line = buffer.line();
    size_t col = 0;
    for (size_t pos = layout_.RowStart(row - 1); pos < layout_.RowStart(row);) {
      const size_t end = layout_.ClusterAfter(line, pos);
      const auto width = static_cast<size_t>(widths_->Width(line.substr(pos, end - pos)));
      if (width > 0) {
        from = pos;
        at = {row - 1, col};
      }
      col += width;
      pos = end;
    }
  }
  MoveTo(at);
  out_ += "\x1b[J";
  WriteRest(buffer, from);
}

void Screen::WriteRest(const LineBuffer& buffer, size_t from) {
  out_.append(std::string_view(buffer.line()).substr(from));
  cursor_ = layout_.end();
  if (layout_.ends_full()) {
    // The terminal holds the cursor on the full row's last column until the next character; the
    // layout has it at the start of the next row, where Enter's echo would put it too.
    out_ += "\r\n";
  }
  MoveTo(layout_.CellOf(buffer.line(), buffer.cursor()));
}

void Screen::MoveTo(Cell target) {
  if (target.row < unreachable_) {
    target = {unreachable_, 0};  // as near as the screen lets the cursor go
  }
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
