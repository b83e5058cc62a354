// A model of what a terminal shows, for the tests: the cells of its screen and the rows that
// scrolled into its history, drawn from the bytes a program sends. Only what the program sends is
// understood: text (each character as wide as the width function says, marks joining the cell
// before), CR, LF, BS, tab, cursor movement, erasing, and the question for the cursor's place.
// It wraps as terminals do, holding the cursor on a full row's last column until the next
// character; resized, it keeps its rows as xterm does: cut or widened where they are.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ModelScreen {
 public:
  /// `width` gives each character's columns (0 joins it to the cell before).
  ModelScreen(int columns, int rows, std::function<int(char32_t)> width);

  /// Draws `bytes`; the start of an escape sequence or a character cut off at their end waits
  /// for the next call.
  void Draw(std::string_view bytes);
  /// Cuts or widens every row to `columns`, the cursor kept on its row.
  void Resize(int columns);
  /// Called for each question for the cursor's place (ESC [ 6 n), with the cursor's row and column
  /// counted from 1.
  void OnReport(std::function<void(int row, int col)> report) { report_ = std::move(report); }
  /// Called for each question for what the terminal is (ESC [ c).
  void OnAttributes(std::function<void()> attributes) { attributes_ = std::move(attributes); }
  /// Called for each question about a private mode (ESC [ ? mode $ p), with the mode.
  void OnModeQuery(std::function<void(int mode)> query) { mode_query_ = std::move(query); }

  /// The screen's rows joined by newlines, each without its trailing blanks.
  std::string Text() const;
  /// The screen's rows, and the history's, each without its trailing blanks.
  std::vector<std::string> Rows() const { return Lines(cells_); }
  std::vector<std::string> History() const { return Lines(history_); }
  int row() const { return row_; }
  int col() const { return col_; }
  int columns() const { return columns_; }

 private:
  using Row = std::vector<std::string>;  // "" for the right half of a wide character
  static std::vector<std::string> Lines(const std::vector<Row>& rows);
  void Put(const std::string& piece, char32_t r);
  void LineFeed();
  void Csi(const std::string& params, char final);

  int columns_;
  int rows_;
  std::function<int(char32_t)> width_;
  std::function<void(int, int)> report_;
  std::function<void()> attributes_;
  std::function<void(int)> mode_query_;
  std::vector<Row> cells_;
  std::vector<Row> history_;
  int row_ = 0;
  int col_ = 0;
  bool pending_wrap_ = false;
  int last_row_ = -1;  // the cell the last character went to, for joining marks
  int last_col_ = -1;
  std::string unread_;
};
