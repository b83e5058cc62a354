#include "model_terminal.h"

#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <chrono>

#include "chars.h"

namespace {

// The widths this terminal draws with, character by character: ambiguous ones wide, regional
// indicators wide, joiners and selectors in no column, everything else as Unicode says.
int ModelWidth(char32_t r) {
  if (r == 0x200D || r == 0xFE0F) {
    return 0;
  }
  if (IsAmbiguousWidth(r) || (r >= 0x1F1E6 && r <= 0x1F1FF)) {
    return 2;
  }
  return DisplayWidth(r);
}

}  // namespace

ModelTerminal::ModelTerminal(const Invocation& call, int columns, int rows, bool answers)
    : session_(call, columns, rows),
      columns_(columns),
      rows_(rows),
      answers_(answers),
      cells_(static_cast<size_t>(rows),
             std::vector<std::string>(static_cast<size_t>(columns), " ")) {}

void ModelTerminal::Type(const std::string& keys) { session_.Type(keys); }

void ModelTerminal::Resize(int columns) {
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
  last_row_ = -1;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows_);
  ioctl(session_.master(), TIOCSWINSZ, &size);  // the kernel sends the program SIGWINCH
}

testing::AssertionResult ModelTerminal::WaitFor(const std::function<bool(const std::string&)>& done,
                                                const std::string& what, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done(Screen())) {
    if (std::chrono::steady_clock::now() > deadline) {
      return testing::AssertionFailure() << "the screen never showed " << what << "; it showed:\n"
                                         << Screen();
    }
    Pump(50);
  }
  return testing::AssertionSuccess();
}

bool ModelTerminal::Pump(int timeout_ms) {
  pollfd p = {session_.master(), POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) {
    return true;
  }
  char buffer[65536];
  const ssize_t n = read(session_.master(), buffer, sizeof buffer);
  if (n <= 0) {
    return false;  // the program is gone, and its terminal with it
  }
  Draw(std::string(buffer, static_cast<size_t>(n)));
  return true;
}

int ModelTerminal::Finish() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Pump(50) && std::chrono::steady_clock::now() < deadline) {
  }
  return session_.Finish();
}

std::string ModelTerminal::Screen() const {
  std::string out;
  for (const auto& row : cells_) {
    std::string line;
    for (const std::string& cell : row) {
      line += cell;
    }
    out += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  return out;
}

void ModelTerminal::Draw(const std::string& bytes) {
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

void ModelTerminal::Put(const std::string& piece, char32_t r) {
  const int width = ModelWidth(r);
  if (width == 0) {
    if (last_row_ >= 0) {
      cells_[static_cast<size_t>(last_row_)][static_cast<size_t>(last_col_)] += piece;
    }
    return;
  }
  if (pending_wrap_ || col_ + width > columns_) {
    col_ = 0;
    LineFeed();
    pending_wrap_ = false;
  }
  auto& row = cells_[static_cast<size_t>(row_)];
  row[static_cast<size_t>(col_)] = piece;
  for (int i = 1; i < width; ++i) {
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

void ModelTerminal::LineFeed() {
  if (row_ + 1 < rows_) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin());
  cells_.emplace_back(static_cast<size_t>(columns_), " ");
  last_row_ = last_row_ > 0 ? last_row_ - 1 : -1;
}

void ModelTerminal::Csi(const std::string& params, char final) {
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
      if (params == "6") {
        ++asked_;
        if (answers_) {
          Type("\x1b[" + std::to_string(row_ + 1) + ";" + std::to_string(col_ + 1) + "R");
        }
      }
      break;
    default:
      break;  // modes, colours: nothing that moves the cursor
  }
}
