// The display: the prompt and its answer at the terminal, drawn by the screen, with the
// terminal asked first where its answer decides the drawing (how wide it draws a kind of cluster
// whose width terminals disagree on, where its cursor stands after a resize). What changes while
// an answer is awaited is held back, and shown once the answer came or its time is up.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "line_buffer.h"
#include "question.h"
#include "resize.h"
#include "screen.h"
#include "widths.h"

/// What this terminal was found to do, kept for the whole run: the widths it gives clusters, how
/// it lays its lines out again on a resize, and how long its answers take.
struct TerminalHabits {
  TerminalWidths widths;
  RewrapHabit rewrap;
  AnswerTime answer_time;
  /// The answers the terminal still owes: to "what are you" (ESC [ c, one for each cursor
  /// question, which ends with it), to which terminal it is, and about a mode. Before raw mode
  /// ends they are read, or they would reach the shell.
  struct Owed {
    int attributes = 0;
    bool version = false;
    bool mode = false;
    std::chrono::steady_clock::time_point since;  // when the first of them was asked
    bool heard = false;                           // the terminal has answered a question
    bool Any() const { return attributes > 0 || version || mode; }
  } owed;
};

class Display {
 public:
  /// `habits` must outlive it; `floor` is where the answer begins.
  /// `rows` is the screen's height, 0 where it is not known.
  Display(size_t columns, TerminalHabits& habits, size_t floor, size_t rows = 0)
      : screen_(columns, habits.widths, floor, rows),
        habits_(&habits),
        question_(habits.answer_time) {}

  /// Shows the prompt, as its bytes are, from the start of the current row (keys typed ahead of
  /// it included: a kind of cluster among them not yet asked about is asked about then).
  void Start(const LineBuffer& buffer);
  /// Draws everything again from the start of the current row, which is where the prompt begins.
  void DrawAll(const LineBuffer& buffer) { screen_.DrawAll(buffer); }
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
  /// Shows `items` below the answer (at most a screenful), and the prompt and answer again.
  void List(const LineBuffer& buffer, std::span<const std::string_view> items);
  /// Ends the answer's last row as the terminal's own echo of Enter would, what was held back
  /// shown first.
  void Finish(const LineBuffer& buffer);

  /// Shows the message's header as it will be under the answer (Screen::Preview).
  void Preview(std::string header_start) { screen_.Preview(std::move(header_start)); }
  /// The width the text is laid out for.
  size_t columns() const { return screen_.columns(); }
  /// What to send to the terminal for the calls since the last time; empties it.
  std::string TakeOutput() { return screen_.TakeOutput(); }
  Frame TakeFrame() { return screen_.TakeFrame(); }

 private:
  // Asks about the first cluster of a kind not yet asked about, drawn before the first question's
  // answer (typed ahead of the prompt, or drawn again on a cleared screen).
  void AskAboutTypedAhead(const LineBuffer& buffer);
  // Asks for the width of the cluster at `offset`, drawing it at the start of `row`; false where
  // it would not fit there.
  bool Ask(const LineBuffer& buffer, size_t offset, size_t row);
  // Shows what was held back while an answer was awaited.
  void ShowHeld(const LineBuffer& buffer);
  // Ends the question out, as Enter or a list must: what it held back is shown as guessed.
  void EndQuestion(const LineBuffer& buffer);
  void Hold(size_t changed) {
    held_ = true;
    held_from_ = std::min(held_from_, changed);
  }
  void Unhold() {
    held_ = false;
    held_from_ = std::string::npos;
  }

  Screen screen_;
  TerminalHabits* habits_;
  TerminalQuestion question_;
  ResizeExpectation expected_;  // where the last resize may have left the cursor
  size_t asked_ = 0;            // where the cluster asked about begins
  std::string asked_cluster_;   // and what it was
  bool held_ = false;           // what changed while awaiting is still to be shown
  size_t held_from_ = std::string::npos;
  bool unplaced_ = false;  // in one column, where the terminal's rows cannot be told
};
