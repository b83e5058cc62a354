#include "screen.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "graphemes.h"
#include "preview.h"
#include "text.h"

namespace {

// The count's colour by the header's width; the header itself is dim.
constexpr const char* kColours[] = {"\x1b[2m", "\x1b[33m", "\x1b[31m"};
constexpr std::string_view kDim = "\x1b[2m";
constexpr std::string_view kPlain = "\x1b[m";

// A cursor movement by `n` in the direction `final` names.
std::string Move(size_t n, char final) {
  std::string move = "\x1b[";
  if (n != 1) {
    move += std::to_string(n);
  }
  move += final;
  return move;
}

}  // namespace

void Screen::Start(const LineBuffer& buffer) {
  layout_.Update(buffer.line(), 0);
  cursor_ = {};
  if (Tall()) {
    DrawFrom(buffer, 0);
    return;
  }
  WriteRows(buffer, 0, std::string::npos);
}

void Screen::DrawAll(const LineBuffer& buffer) {
  layout_.Update(buffer.line(), 0);
  cursor_ = {};
  view_ = {};
  out_ += '\r';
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
  out_.append(cluster.substr(0, size));
  shown_.known = false;  // the row shows the cluster alone until it is drawn again
  redraws_ = true;
  AskWhereTheCursorIs();
  out_ += '\r';
  return size;
}

ResizeExpectation Screen::Resize(const LineBuffer& buffer, size_t columns, size_t rows,
                                 std::optional<Cell> before) {
  if (rows > 0) {
    rows_ = rows;
  }
  const bool below_full_end = layout_.ends_full() && cursor_ == layout_.end();
  shown_.known = false;  // the terminal lays its rows out again as it does
  layout_ = Layout(columns, *widths_, floor_);
  layout_.Update(buffer.line(), 0);
  return ExpectResize(layout_, buffer.line(), buffer.cursor(), before.value_or(cursor_),
                      below_full_end);
}

void Screen::MoveAs(ResizePlace place) {
  if (place.off_full_row) {
    out_ += "\r\n";
  }
  cursor_ = place.cursor;
}

void Screen::Placed(ResizePlace place, size_t screen_row) {
  MoveAs(place);
  if (place.off_full_row && (rows_ == 0 || screen_row + 1 < rows_)) {
    ++screen_row;  // the line feed took the cursor a row down (at the screen's bottom, it scrolled)
  }
  if (view_.window() && cursor_.row < screen_row) {
    // The screen was the answer's alone: what the terminal re-wrapped above its first row is
    // left of it (or of its copies in the terminal's history), so the prompt goes to the top.
    cursor_.row = screen_row;
  }
  view_.first = cursor_.row > screen_row ? cursor_.row - screen_row : 0;
  if (cursor_.row < screen_row) {
    view_.top = Viewport::Top::kUnknown;
  } else if (!view_.window()) {
    view_.top = Viewport::Top::kPinned;
  }
}

void Screen::Clear(const LineBuffer& buffer) {
  out_ += "\x1b[H\x1b[2J";
  clears_ = true;
  redraws_ = true;
  shown_preview_.reset();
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
  out_.append(text);
  out_ += "\r\n";
  redraws_ = true;
  Start(buffer);
}

size_t Screen::RowsOf(std::string_view text) const {
  Layout layout(layout_.columns(), *widths_);
  layout.Update(text, 0);
  return layout.rows();
}

void Screen::Finish(const LineBuffer& buffer) {
  ErasePreview();  // the dialogue that stays is the questions and their answers
  if (view_.window() && (view_.first > 0 || Tall())) {
    // The screen showed only some of the rows: write them all, from the screen's top, so that the
    // terminal's history holds the answer whole, once, as its own echo would have left it.
    MoveTo({view_.first, 0});
    Erase(false);
    Append(buffer.line(), 0, buffer.line().size());
    cursor_ = layout_.end();
  } else {
    MoveTo(layout_.end());
  }
  // A full last row has already moved the cursor to the start of the next one.
  if (!layout_.ends_full()) {
    out_ += "\r\n";
  }
  cursor_ = {layout_.end().row + 1, 0};
}

void Screen::DrawFrom(const LineBuffer& buffer, size_t row) {
  if (Tall()) {
    DrawWindow(buffer, row);
    return;
  }
  if (view_.window() && view_.first > 0) {
    // The text fits on the screen again: the rows the window hid are shown from the screen's top.
    cursor_.row -= view_.first;
    view_ = {0, Viewport::Top::kPinned};
    row = 0;
  }
  DrawRows(buffer, row, std::string::npos);
}

void Screen::DrawRows(const LineBuffer& buffer, size_t row, size_t stop_row) {
  // From the last character of the row before, so that the terminal itself wraps onto this row:
  // a terminal that re-wraps its lines on a resize then knows the two rows are one line. Moving
  // onto the row's start instead would leave them apart.
  // Rows above the screen cannot be drawn on: start at the first one on it.
  row = std::max(row, view_.first);
  size_t from = layout_.RowStart(std::min(row, layout_.rows() - 1));
  Cell at{row, 0};
  if (row >= layout_.rows()) {
    from = buffer.line().size();  // the row of its own after a full last row
  } else if (row > view_.first) {
    const std::string_view line = buffer.line();
    const Layout::Whole whole = layout_.FirstWhole(row - 1);
    size_t col = whole.col;
    if (whole.offset != layout_.RowStart(row - 1)) {
      from = layout_.RowStart(row - 1);  // the rest of a cluster drawn as its characters
      at = {row - 1, 0};
    }
    for (size_t pos = whole.offset; pos < layout_.RowStart(row);) {
      const size_t end = layout_.ClusterAfter(line, pos);
      const size_t width = layout_.ColumnsOf(line.substr(pos, end - pos));
      if (width > 0) {
        from = pos;
        at = {row - 1, col};
      }
      col += width;
      pos = end;
    }
  }
  MoveTo(at);
  redraws_ = true;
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
    cursor_.row = first + (cursor_.row - view_.first);  // the same screen row, from `first`
    view_ = {first, Viewport::Top::kWindow};
    DrawRows(buffer, view_.first, view_.first + rows_);
  }
}

void Screen::Erase(bool whole_row) {
  if (cursor_.col == 0 && layout_.columns() > 1) {
    // At a row's start, tmux takes an erase for the end of the row before (it no longer goes on
    // onto this one), and an erase of the screen from its top left corner for a clear (it copies
    // the screen into its history). The row's first cell is written over at once, so the erase
    // starts after it; only a row left empty is erased whole.
    if (whole_row) {
      out_ += "\x1b[K";
    }
    out_ += "\x1b[C\x1b[J\r";
  } else {
    out_ += "\x1b[J";
  }
}

void Screen::WriteRows(const LineBuffer& buffer, size_t from, size_t stop_row) {
  const std::string_view line = buffer.line();
  const size_t end = stop_row < layout_.rows() ? layout_.RowStart(stop_row) : line.size();
  Append(line, from, end);
  ++runs_;
  if (end < line.size() || (layout_.ends_full() && stop_row <= layout_.end().row)) {
    // The rows below the screen's are not written: the terminal would scroll.
    out_ += '\r';
    cursor_ = {std::min(stop_row, layout_.rows()) - 1, 0};
    Drawn(buffer, from, false);
  } else {
    cursor_ = layout_.end();
    if (layout_.ends_full()) {
      // The terminal holds the cursor on the full row's last column until the next character;
      // the layout has it at the start of the next row, where Enter's echo would put it too.
      out_ += "\r\n";
    }
    if (std::exchange(erase_after_, false)) {
      out_ += "\x1b[J";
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

size_t Screen::SharedBoundary(std::string_view was, std::string_view now, size_t p) const {
  if (p == 0) {
    return 0;
  }
  // From the first whole cluster of a row at or before p's, cluster by cluster: both texts break
  // alike before p, as a break depends only on the characters around it.
  size_t row = layout_.RowOf(p - 1);
  while (row > 0 && layout_.FirstWhole(row).offset > p - 1) {
    --row;
  }
  for (size_t pos = layout_.FirstWhole(row).offset;;) {
    const size_t end = layout_.ClusterAfter(now, pos);
    if (end >= p) {
      return end == p && layout_.ClusterAfter(was, pos) == p ? p : pos;
    }
    pos = end;
  }
}

bool Screen::DrawChange(const LineBuffer& buffer, size_t changed) {
  if (!shown_.known || Tall() || view_.window() || view_.first > 0 || layout_.overwide() ||
      layout_.columns() < 2) {
    return false;
  }
  const std::string_view now = buffer.line();
  const std::string_view was = shown_.line;
  size_t p = std::min({changed, now.size(), was.size()});
  while (p < now.size() && p < was.size() && now[p] == was[p]) {
    ++p;
  }
  const size_t q = SharedBoundary(was, now, p);
  const size_t columns = layout_.columns();
  // Writing begins where the terminal's cursor stands after the cluster before q; where q begins
  // a row, at the last cluster of the row before, so that the terminal wraps onto the row itself
  // (and, re-wrapping on a resize, knows the two rows are one line).
  size_t from = q;
  Cell at = layout_.CellOf(now, q);
  if (const size_t q_row = layout_.RowOf(q);
      q < now.size() && q_row > 0 && layout_.RowStart(q_row) == q) {
    const size_t row = q_row - 1;
    const Layout::Whole whole = layout_.FirstWhole(row);
    if (whole.offset != layout_.RowStart(row)) {
      return false;  // a cluster drawn as its characters, across rows
    }
    size_t col = whole.col;
    for (size_t pos = whole.offset; pos < q;) {
      const size_t end = layout_.ClusterAfter(now, pos);
      const size_t width = layout_.ColumnsOf(now.substr(pos, end - pos));
      if (width > 0) {
        from = pos;
        at = {row, col};
      }
      col += width;
      pos = end;
    }
  }
  // Rows that begin inside a cluster drawn as its characters, or after a wide cluster that did
  // not fit in the row before, are drawn whole: the terminal wraps such a cluster and leaves the
  // cells it did not fill as they were, and an erase there (tmux) leaves blanks that a resize's
  // re-wrapping puts into the line.
  size_t row = at.row;
  size_t col = at.col;
  for (size_t pos = from; pos < now.size();) {
    if (row + 1 < layout_.rows() && pos >= layout_.RowStart(row + 1)) {
      if (pos != layout_.RowStart(row + 1) || layout_.FirstWhole(row + 1).offset != pos ||
          col < columns) {
        return false;
      }
      ++row;
      col = 0;
    }
    const size_t end = layout_.ClusterAfter(now, pos);
    col += layout_.ColumnsOf(now.substr(pos, end - pos));
    pos = end;
  }

  if (from < now.size()) {
    MoveTo(at);
    Append(now, from, now.size());
    ++runs_;
    cursor_ = layout_.end();
    if (layout_.ends_full()) {
      out_ += "\r\n";  // off the full row's last column, where Enter's echo would leave it
    }
  }
  // What is left of the text as it was, past the end of the text as it is.
  const Cell end = layout_.end();
  bool preview_gone = false;
  if (end.row < shown_.end.row) {
    MoveTo(end);
    Erase(end.col == 0);
    redraws_ = true;
    preview_gone = true;
  } else if (end.row == shown_.end.row ? end.col < shown_.end.col : shown_preview_.has_value()) {
    // The rest of the row, or of the preview's row the text now reaches (below it, nothing).
    MoveTo(end);
    out_ += "\x1b[K";
    redraws_ = true;
    preview_gone = end.row > shown_.end.row;
  }
  if (shown_preview_ && !preview_gone) {
    ChangePreview(buffer);
  } else {
    DrawPreview(buffer);
  }
  shown_.line.replace(q, std::string::npos, now.substr(q));
  shown_.end = end;
  MoveTo(layout_.CellOf(now, buffer.cursor()));
  return true;
}

void Screen::DrawPreview(const LineBuffer& buffer) {
  shown_preview_.reset();
  const size_t row = layout_.end().row + 1;
  if (preview_.empty() || (rows_ > 0 && row >= view_.first + rows_)) {
    return;  // no room: the screen is the answer's
  }
  std::optional<HeaderPreview> preview =
      PreviewHeader(preview_, buffer.answer(), layout_.columns(), *widths_);
  if (!preview) {
    return;
  }
  MoveTo(layout_.end());
  out_ += "\r\n\x1b[K";
  out_ += kColours[static_cast<int>(preview->colour)];
  out_ += preview->count;
  out_ += kPlain;
  out_ += ' ';
  out_ += kDim;
  out_ += preview->text;
  out_ += kPlain;
  redraws_ = true;
  cursor_ = {row, preview->count.size() + 1 + preview->text_columns};
  preview_row_ = row;
  shown_preview_ = std::move(preview);
}

void Screen::ChangePreview(const LineBuffer& buffer) {
  std::optional<HeaderPreview> now =
      PreviewHeader(preview_, buffer.answer(), layout_.columns(), *widths_);
  const HeaderPreview& was = *shown_preview_;
  if (!now || now->count.size() != was.count.size() || now->colour != was.colour) {
    ErasePreview();  // what follows the count moves, or the row is gone: drawn whole
    DrawPreview(buffer);
    return;
  }
  const std::string& count = now->count;  // as long as it was
  size_t i = 0;
  while (i < count.size() && count[i] == was.count[i]) {
    ++i;
  }
  size_t changed_to = count.size();
  while (changed_to > i && count[changed_to - 1] == was.count[changed_to - 1]) {
    --changed_to;
  }
  const std::string_view text = now->text;
  size_t j = 0;
  while (j < text.size() && j < was.text.size() && text[j] == was.text[j]) {
    ++j;
  }
  const bool text_changed = j < text.size() || j < was.text.size();
  if (text_changed && j > 0) {
    size_t pos = 0;  // back to a boundary of both, as in the text
    for (size_t end = ClusterEnd(text, pos); end < j; end = ClusterEnd(text, pos)) {
      pos = end;
    }
    if (ClusterEnd(text, pos) != j || ClusterEnd(was.text, pos) != j) {
      j = pos;
    }
  }
  bool styled = false;  // a colour is set
  if (i < count.size()) {
    MoveTo({preview_row_, i});
    out_ += kColours[static_cast<int>(now->colour)];
    out_.append(count, i, changed_to - i);
    styled = true;
    cursor_.col = changed_to;
    ++runs_;
  }
  if (text_changed) {
    MoveTo({preview_row_, count.size() + 1 + widths_->Columns(text.substr(0, j), SIZE_MAX)});
    if (!styled || now->colour != HeaderPreview::Colour::kDim) {
      if (styled) {
        out_ += kPlain;
      }
      out_ += kDim;
      styled = true;
    }
    out_.append(text.substr(j));
    cursor_.col = count.size() + 1 + now->text_columns;
    ++runs_;
    if (was.text_columns > now->text_columns) {
      out_ += kPlain;
      out_ += "\x1b[K";
      styled = false;
      redraws_ = true;
    }
  }
  if (styled) {
    out_ += kPlain;
  }
  shown_preview_ = std::move(now);
}

void Screen::ErasePreview() {
  if (shown_preview_) {
    MoveTo({preview_row_, 0});
    out_ += "\x1b[K";
    redraws_ = true;
    shown_preview_.reset();
  }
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
    out_.append(line.substr(from, to - from));
    return;
  }
  for (size_t pos = from; pos < to;) {
    const size_t end = layout_.ClusterAfter(line, pos);
    const std::string_view cluster = line.substr(pos, end - pos);
    if (layout_.StandsIn(cluster)) {
      out_ += '?';  // a terminal cannot place it: written as it is, it would break the rows
    } else {
      out_.append(cluster);
    }
    pos = end;
  }
}

void Screen::MoveTo(Cell target) {
  if (target.row < view_.first) {
    target = {view_.first, 0};  // as near as the screen lets the cursor go
  }
  // The shortest of the usual ways. The cursor never stands on a full row's pending wrap here,
  // which terminals leave differently on a move (GNU screen wraps first).
  if (target.row < cursor_.row) {
    out_ += Move(cursor_.row - target.row, 'A');
  } else if (target.row > cursor_.row) {
    // A line feed keeps the column (the editor's output is written as it is) and, where every
    // row of the text is known to be on the screen, never scrolls.
    const size_t down = target.row - cursor_.row;
    out_ += down <= 3 && shown_.known && !Tall() ? std::string(down, '\n') : Move(down, 'B');
  }
  if (target.col == cursor_.col) {
    // nothing
  } else if (target.col == 0) {
    out_ += '\r';
  } else if (target.col > cursor_.col) {
    out_ += Move(target.col - cursor_.col, 'C');
  } else {
    const size_t back = cursor_.col - target.col;
    std::string left = Move(back, 'D');
    std::string from_start = "\r";
    from_start += Move(target.col, 'C');
    if (from_start.size() < left.size()) {
      left = std::move(from_start);
    }
    out_ += back <= left.size() ? std::string(back, '\b') : left;
  }
  cursor_ = target;
}
