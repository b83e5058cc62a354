#include "screen.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "change.h"
#include "graphemes.h"

void Screen::Start(const LineBuffer& buffer) {
  layout_.Update(buffer.line(), 0);
  out_.Place({});
  if (Tall()) {
    DrawFrom(buffer, 0);
    return;
  }
  WriteRows(buffer, 0, std::string::npos);
}

void Screen::DrawAll(const LineBuffer& buffer) {
  layout_.Update(buffer.line(), 0);
  out_.Place({});
  view_ = {};
  out_.Add('\r');
  DrawFrom(buffer, 0);
}

void Screen::Refresh(const LineBuffer& buffer, size_t changed) {
  if (changed != std::string::npos) {
    Draw(buffer, changed, Relayout(buffer, changed));
    return;
  }
  const Cell cell = layout_.CellOf(buffer.line(), buffer.cursor());
  if (Tall() && view_.pinned() && (cell.row < view_.first || cell.row >= view_.first + rows_)) {
    DrawWindow(buffer, cell.row);  // the cursor leaves the rows on the screen: they follow it
    return;
  }
  MoveTo(cell);
}

size_t Screen::Relayout(const LineBuffer& buffer, size_t changed) {
  layout_.Update(buffer.line(), changed);
  const size_t row = layout_.RowOf(std::min(changed, buffer.line().size()));
  return row > 0 ? row - 1 : 0;
}

size_t Screen::DrawAlone(const LineBuffer& buffer, size_t offset, size_t row) {
  const std::string_view cluster = std::string_view(buffer.line()).substr(offset);
  const size_t size = layout_.ClusterAfter(buffer.line(), offset) - offset;
  constexpr size_t kLongest = 32;
  if (size > kLongest || layout_.columns() < 2 * size + 2) {
    return 0;
  }
  MoveTo({row, 0});
  out_.Add(cluster.substr(0, size));
  shown_.known = false;  // the row shows the cluster alone until it is drawn again
  out_.Redraws();
  out_.AskWhereTheCursorIs();
  out_.Add('\r');
  return size;
}

ResizeExpectation Screen::Resize(const LineBuffer& buffer, size_t columns, size_t rows,
                                 std::optional<Cell> before) {
  if (rows > 0) {
    rows_ = rows;
  }
  const bool below_full_end = layout_.ends_full() && out_.cursor() == layout_.end();
  const size_t rows_before = layout_.rows();
  const size_t below_before = preview_.shown() ? RowsOf(preview_.text()) : 0;
  shown_.known = false;  // the terminal lays its rows out again as it does
  layout_ = Layout(columns, *widths_, floor_);
  layout_.Update(buffer.line(), 0);
  ResizeExpectation expected = ExpectResize(layout_, buffer.line(), buffer.cursor(),
                                            before.value_or(out_.cursor()), below_full_end);
  expected.rows_before = rows_before;
  expected.below_before = below_before;
  expected.below_after = preview_.shown() ? RowsOf(preview_.text()) : 0;
  return expected;
}

void Screen::MoveAs(ResizePlace place) {
  if (place.off_full_row) {
    out_.Add("\r\n");
  }
  out_.Place(place.cursor);
}

void Screen::Placed(ResizePlace place, size_t screen_row) {
  MoveAs(place);
  if (place.off_full_row && (rows_ == 0 || screen_row + 1 < rows_)) {
    ++screen_row;  // the line feed took the cursor a row down (at the screen's bottom, it scrolled)
  }
  Cell cursor = out_.cursor();
  if (view_.window() && cursor.row < screen_row) {
    // The screen was the answer's alone: what the terminal re-wrapped above its first row is
    // left of it (or of its copies in the terminal's history), so the prompt goes to the top.
    cursor.row = screen_row;
    out_.Place(cursor);
  }
  view_.first = cursor.row > screen_row ? cursor.row - screen_row : 0;
  if (cursor.row < screen_row) {
    view_.top = Viewport::Top::kUnknown;
  } else if (!view_.window()) {
    view_.top = Viewport::Top::kPinned;
  }
}

void Screen::Clear(const LineBuffer& buffer) {
  out_.ClearScreen();
  preview_.Forget();
  view_ = {0, Viewport::Top::kPinned};
  Start(buffer);
}

void Screen::List(const LineBuffer& buffer, std::span<const std::string_view> items) {
  Finish(buffer);
  // A screenful at most, less the rows the prompt and the answer take below it.
  const size_t room = rows_ > layout_.rows() ? rows_ - layout_.rows() : 1;
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) {
    // An item longer than a row is cut, so that it hides none after it.
    std::string longer = text + (text.empty() ? "" : "  ") + CutToColumns(items[i]);
    // Room for this one, and, unless it is the last, for the mark that more were left out.
    const bool last = i + 1 == items.size();
    if (rows_ > 0 && RowsOf(last ? longer : longer + "  \u2026") > room) {
      text += (text.empty() ? "" : "  ") + std::string("\u2026");
      break;
    }
    text = std::move(longer);
  }
  out_.Add(text);
  out_.Add("\r\n");
  out_.Redraws();
  Start(buffer);
}

size_t Screen::RowsOf(std::string_view text) const {
  Layout layout(layout_.columns(), *widths_);
  layout.Update(text, 0);
  return layout.rows();
}

void Screen::Finish(const LineBuffer& buffer) {
  preview_.Erase(out_);  // the dialogue that stays is the questions and their answers
  if (view_.window() && (view_.first > 0 || Tall())) {
    // The screen showed only some of the rows: write them all, from the screen's top, so that the
    // terminal's history holds the answer whole, once, as its own echo would have left it.
    MoveTo({view_.first, 0});
    Erase(false);
    Append(buffer.line(), 0, buffer.line().size());
    out_.Place(layout_.end());
  } else {
    MoveTo(layout_.end());
  }
  // A full last row has already moved the cursor to the start of the next one.
  if (!layout_.ends_full()) {
    out_.Add("\r\n");
  }
  out_.Place({layout_.end().row + 1, 0});
}

void Screen::DrawFrom(const LineBuffer& buffer, size_t row) {
  if (Tall()) {
    DrawWindow(buffer, row);
    return;
  }
  if (view_.window() && view_.first > 0) {
    // The text fits on the screen again: the rows the window hid are shown from the screen's top.
    out_.Place({out_.cursor().row - view_.first, out_.cursor().col});
    view_ = {0, Viewport::Top::kPinned};
    row = 0;
  }
  DrawRows(buffer, row, std::string::npos);
}

void Screen::DrawRows(const LineBuffer& buffer, size_t row, size_t stop_row) {
  // From the last character of the row before, so that the terminal itself wraps onto this row.
  // Rows above the screen cannot be drawn on: start at the first one on it.
  row = std::max(row, view_.first);
  size_t from = layout_.RowStart(std::min(row, layout_.rows() - 1));
  Cell at{row, 0};
  if (row >= layout_.rows()) {
    from = buffer.line().size();  // the row of its own after a full last row
  } else if (row > view_.first) {
    const WrapStart start = WrapOnto(buffer.line(), row, layout_);
    from = start.from;
    at = start.at;
  }
  MoveTo(at);
  out_.Redraws();
  if (layout_.columns() == 1 && from < buffer.line().size()) {
    // One column: every row is one cell, written over whole, and an erase at a row's start would
    // part it from the row before (at tmux, in its history too). What is below is erased after.
    erase_after_ = true;
  } else {
    Erase(at.col == 0 && from == buffer.line().size());
  }
  WriteRows(buffer, from, stop_row);
}

void Screen::DrawWindow(const LineBuffer& buffer, size_t row) {
  const Cell cell = layout_.CellOf(buffer.line(), buffer.cursor());
  const auto shown = [&] { return cell.row >= view_.first && cell.row < view_.first + rows_; };
  if (view_.pinned() && shown()) {
    DrawRows(buffer, row, view_.first + rows_);
    return;
  }
  if (!view_.pinned()) {
    // Taller than the screen for the first time: a screenful written from the prompt's first row
    // makes the terminal scroll away only what is above the prompt, and leaves the prompt's first
    // row on the screen's top. From then on the rows below the screen are not written, and rows
    // never scroll into the terminal's history, where they would go stale.
    view_.first = 0;
    DrawRows(buffer, 0, rows_);
    view_.top = Viewport::Top::kWindow;
  }
  if (!shown()) {
    // The rows on the screen follow the cursor: it keeps its place on the screen's top or bottom.
    const size_t first = cell.row < view_.first ? cell.row : cell.row + 1 - rows_;
    // The same screen row, from `first`.
    out_.Place({first + (out_.cursor().row - view_.first), out_.cursor().col});
    view_ = {first, Viewport::Top::kWindow};
    DrawRows(buffer, view_.first, view_.first + rows_);
  }
}

void Screen::Erase(bool whole_row) {
  if (out_.cursor().col == 0 && layout_.columns() > 1) {
    // At a row's start, tmux takes an erase for the end of the row before (it no longer goes on
    // onto this one), and an erase of the screen from its top left corner for a clear (it copies
    // the screen into its history). The row's first cell is written over at once, so the erase
    // starts after it; only a row left empty is erased whole.
    if (whole_row) {
      out_.Add("\x1b[K");
    }
    out_.Add("\x1b[C\x1b[J\r");
  } else {
    out_.Add("\x1b[J");
  }
}

void Screen::WriteRows(const LineBuffer& buffer, size_t from, size_t stop_row) {
  const std::string_view line = buffer.line();
  const size_t end = stop_row < layout_.rows() ? layout_.RowStart(stop_row) : line.size();
  Append(line, from, end);
  out_.Run();
  if (end < line.size() || (layout_.ends_full() && stop_row <= layout_.end().row)) {
    // The rows below the screen's are not written: the terminal would scroll.
    out_.Add('\r');
    out_.Place({std::min(stop_row, layout_.rows()) - 1, 0});
    Drawn(buffer, from, false);
  } else {
    out_.Place(layout_.end());
    if (layout_.ends_full()) {
      // The terminal holds the cursor on the full row's last column until the next character;
      // the layout has it at the start of the next row, where Enter's echo would put it too.
      out_.Add("\r\n");
    }
    if (std::exchange(erase_after_, false)) {
      out_.Add("\x1b[J");
    }
    Drawn(buffer, from, true);
    DrawPreview(buffer);
  }
  MoveTo(layout_.CellOf(line, buffer.cursor()));
}

void Screen::Drawn(const LineBuffer& buffer, size_t from, bool to_end) {
  const std::string_view line = buffer.line();
  if (from <= shown_.line.size()) {
    shown_.line.replace(from, std::string::npos, line.substr(from));
  } else {
    shown_.line.assign(line);
  }
  shown_.end = layout_.end();
  // Where the screen shows only some rows, or stand-ins, or one column, a change is drawn whole.
  shown_.known = to_end && !Tall() && !view_.window() && view_.first == 0 && !layout_.overwide() &&
                 layout_.columns() > 1;
}

void Screen::Draw(const LineBuffer& buffer, size_t changed, size_t row) {
  if (!DrawChange(buffer, changed)) {
    DrawFrom(buffer, row);
  }
}

bool Screen::DrawChange(const LineBuffer& buffer, size_t changed) {
  if (!shown_.known || Tall() || view_.window() || view_.first > 0 || layout_.overwide() ||
      layout_.columns() < 2) {
    return false;
  }
  const std::string_view now = buffer.line();
  const std::optional<TextChange> change = FindChange(shown_.line, now, changed, layout_);
  if (!change) {
    return false;
  }
  if (change->from < now.size()) {
    MoveTo(change->at);
    Append(now, change->from, now.size());
    out_.Run();
    out_.Place(layout_.end());
    if (layout_.ends_full()) {
      out_.Add("\r\n");  // off the full row's last column, where Enter's echo would leave it
    }
  }
  // What is left of the text as it was, past the end of the text as it is.
  const Cell end = layout_.end();
  bool preview_gone = false;
  if (end.row < shown_.end.row) {
    MoveTo(end);
    Erase(end.col == 0);
    out_.Redraws();
    preview_gone = true;
  } else if (end.row == shown_.end.row ? end.col < shown_.end.col : preview_.shown()) {
    // The rest of the row, or of the preview's row the text now reaches (below it, nothing).
    MoveTo(end);
    out_.Add("\x1b[K");
    out_.Redraws();
    preview_gone = end.row > shown_.end.row;
  }
  if (preview_.shown() && !preview_gone) {
    preview_.Change(out_, layout_, buffer.answer(), *widths_);
  } else {
    DrawPreview(buffer);
  }
  Drawn(buffer, change->first, true);
  MoveTo(layout_.CellOf(now, buffer.cursor()));
  return true;
}

void Screen::DrawPreview(const LineBuffer& buffer) {
  if (rows_ > 0 && layout_.end().row + 1 >= view_.first + rows_) {
    preview_.Forget();  // no room: the screen is the answer's
    return;
  }
  preview_.Draw(out_, layout_, buffer.answer(), *widths_);
}

std::string Screen::CutToColumns(std::string_view text) const {
  constexpr std::string_view kMore = "\u2026";
  // With the two spaces after it, it fills its row at most: the next item begins a row.
  const size_t room = layout_.columns() > 3 ? layout_.columns() - 2 : 1;
  if (widths_->Columns(text, room + 1) <= room) {
    return std::string(text);
  }
  const auto more = static_cast<size_t>(widths_->Width(kMore));
  std::string cut;
  size_t used = 0;
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = ClusterEnd(text, pos);
    const auto w = static_cast<size_t>(widths_->Width(text.substr(pos, end - pos)));
    if (used + w + more > room) {
      break;
    }
    cut.append(text.substr(pos, end - pos));
    used += w;
    pos = end;
  }
  return cut.append(kMore);
}

void Screen::Append(std::string_view line, size_t from, size_t to) {
  if (!layout_.overwide()) {
    out_.Add(line.substr(from, to - from));
    return;
  }
  for (size_t pos = from; pos < to;) {
    const size_t end = layout_.ClusterAfter(line, pos);
    const std::string_view cluster = line.substr(pos, end - pos);
    if (layout_.StandsIn(cluster)) {
      out_.Add('?');  // a terminal cannot place it: written as it is, it would break the rows
    } else {
      out_.Add(cluster);
    }
    pos = end;
  }
}

void Screen::MoveTo(Cell target) {
  if (target.row < view_.first) {
    target = {view_.first, 0};  // as near as the screen lets the cursor go
  }
  out_.MoveTo(target);
}
