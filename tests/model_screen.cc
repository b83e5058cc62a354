/*
 * Replays terminal output onto a grid of cells that can be read back as text. Draw splits the
 * bytes into characters for Put and control sequences for Csi, and both work on one shared cursor.
 * LineFeed moves rows that scroll off the top into history_. The cursor stays in the last column
 * after filling it, with pending_wrap_ set, and the wrap happens only when the next character with
 * a width arrives.
 */
#include "model_screen.h"

#include <stdlib.h>

#include <algorithm>
#include <utility>

#include "chars.h"

ModelScreen::ModelScreen(int columns, int rows, std::function<int(char32_t)> width)
    : columns_(columns),
      rows_(rows),
      width_(std::move(width)),
      cells_(static_cast<size_t>(rows), Row(static_cast<size_t>(columns), " ")) {}

std::vector<std::string> ModelScreen::Lines(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const Row& row : rows) {
    std::string line;
    for (const std::string& cell : row) {
      line += cell;
    }
    // For a row of blanks the search gives npos, and npos + 1 is 0, so the line comes out empty.
    out.push_back(line.substr(0, line.find_last_not_of(' ') + 1));
  }
  return out;
}

std::string ModelScreen::Text() const {
  std::string out;
  for (const std::string& line : Rows()) {
    out += line + "\n";
  }
  return out;
}

void ModelScreen::Resize(int columns) {
  for (auto& row : cells_) {
    // A wide character whose right half is cut off goes whole.
    if (columns < columns_ && row[static_cast<size_t>(columns)].empty()) {
      row[static_cast<size_t>(columns) - 1] = " ";
    }
    row.resize(static_cast<size_t>(columns), " ");
  }
  columns_ = columns;
  col_ = std::min(col_, columns_ - 1);
  pending_wrap_ = false;
  // Rows are cut or padded, not reflowed, and the cell last written may be gone. Zero-width
  // characters are dropped until Put writes another one.
  last_row_ = -1;
}

void ModelScreen::Draw(std::string_view bytes) {
  // A sequence or character may be split between calls: "\x1b[3" stays in unread_ until a later
  // call brings the "A".
  unread_ += bytes;
  size_t pos = 0;
  while (pos < unread_.size()) {
    const auto b = static_cast<unsigned char>(unread_[pos]);
    if (b == 0x1B) {
      if (pos + 1 >= unread_.size()) {
        break;
      }
      if (unread_[pos + 1] != '[') {
        pos += 2;
        continue;
      }
      size_t end = pos + 2;
      // Parameter bytes lie below 0x40, so the first byte at or above it is the final one that
      // names the command.
      while (end < unread_.size() && (static_cast<unsigned char>(unread_[end]) < 0x40)) {
        ++end;
      }
      if (end >= unread_.size()) {
        break;
      }
      Csi(unread_.substr(pos + 2, end - pos - 2), unread_[end]);
      pos = end + 1;
    } else if (b == '\r') {
      col_ = 0;
      pending_wrap_ = false;
      ++pos;
    } else if (b == '\n') {
      // The column stays as it is; only '\r' returns it to 0.
      LineFeed();
      pending_wrap_ = false;
      ++pos;
    } else if (b == '\t') {
      col_ = std::min(columns_ - 1, (col_ / 8 + 1) * 8);
      ++pos;
    } else if (b == '\b') {
      col_ = col_ > 0 ? col_ - 1 : 0;
      pending_wrap_ = false;
      ++pos;
    } else if (b < 0x20 || b == 0x7F) {
      ++pos;
    } else {
      const std::string_view rest = std::string_view(unread_).substr(pos);
      if (IsIncompleteRune(rest)) {
        break;
      }
      const Rune r = DecodeRune(rest);
      Put(r.value == kInvalidRune ? "\xEF\xBF\xBD" : std::string(rest.substr(0, r.size)),
          r.value == kInvalidRune ? 0xFFFD : r.value);
      pos += r.size;
    }
  }
  unread_.erase(0, pos);
}

void ModelScreen::Put(const std::string& piece, char32_t r) {
  const int width = width_(r);
  if (width == 0) {
    // A combining mark joins the cell of the last character written, not the one under the cursor,
    // and takes no column.
    if (last_row_ >= 0) {
      cells_[static_cast<size_t>(last_row_)][static_cast<size_t>(last_col_)] += piece;
    }
    return;
  }
  // A wide character is never split: with 5 columns and the cursor at column 4, 4 + 2 > 5 sends it
  // to the next row.
  if (pending_wrap_ || col_ + width > columns_) {
    col_ = 0;
    LineFeed();
    pending_wrap_ = false;
  }
  auto& row = cells_[static_cast<size_t>(row_)];
  row[static_cast<size_t>(col_)] = piece;
  for (int i = 1; i < width; ++i) {
    // An empty cell marks the right half of a wide character; Lines then adds nothing for it, and
    // Resize recognises it by this.
    row[static_cast<size_t>(col_) + static_cast<size_t>(i)] = "";
  }
  last_row_ = row_;
  last_col_ = col_;
  col_ += width;
  if (col_ >= columns_) {
    col_ = columns_ - 1;
    pending_wrap_ = true;
  }
}

void ModelScreen::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  history_.push_back(std::move(cells_.front()));
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<size_t>(columns_), " ");
  // The rows have moved up by one, so the remembered cell moves too, or is forgotten if it was in
  // the row that left.
  last_row_ = last_row_ > 0 ? last_row_ - 1 : -1;
}

void ModelScreen::Csi(const std::string& params, char final) {
  // A missing or zero count means 1, so "\x1b[A" moves up one row.
  const int n = std::max(1, atoi(params.c_str()));
  pending_wrap_ = false;
  switch (final) {
    case 'A':
      row_ = std::max(0, row_ - n);
      break;
    case 'B':
      row_ = std::min(rows_ - 1, row_ + n);
      break;
    case 'C':
      col_ = std::min(columns_ - 1, col_ + n);
      break;
    case 'D':
      col_ = std::max(0, col_ - n);
      break;
    case 'K':
      for (int c = col_; c < columns_; ++c) {
        cells_[static_cast<size_t>(row_)][static_cast<size_t>(c)] = " ";
      }
      break;
    case 'J':
      for (int r = row_; r < rows_; ++r) {
        for (int c = r == row_ ? col_ : 0; c < columns_; ++c) {
          cells_[static_cast<size_t>(r)][static_cast<size_t>(c)] = " ";
        }
      }
      break;
    case 'n':
      if (params == "6" && report_) {
        // Reports count rows and columns from 1, the grid from 0.
        report_(row_ + 1, col_ + 1);
      }
      break;
    case 'c':
      if ((params.empty() || params == "0") && attributes_) {
        attributes_();
      }
      break;
    case 'p':
      if (params.starts_with('?') && params.ends_with('$') && mode_query_) {
        // The mode number stands between '?' and '$': "?7$" passes 7, as atoi stops at the '$'.
        mode_query_(atoi(params.c_str() + 1));
      }
      break;
    default:
      break;  // modes, colours: nothing that moves the cursor
  }
}
