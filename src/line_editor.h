// The line editor for answers typed at a terminal: what is on the screen is what is answered.
//
// TerminalDialogue is the one loop that waits, reads and writes, and acts on signals, in phases
// (away, held off, editing, settling a resize). It stands on: editor (one answer edited from the
// bytes it is fed, drawn by display and screen), replies (what is asked of the terminal and what
// it answers), history_reading (the earlier answers read beside the keys), terminal (raw mode
// and the program's place) and signals.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display.h"
#include "editor.h"
#include "error.h"
#include "history.h"
#include "history_reading.h"
#include "keys.h"
#include "line_buffer.h"
#include "prompt.h"
#include "recall.h"
#include "signals.h"
#include "terminal.h"
#include "widths.h"

/// How reading an answer with the line editor ended.
enum class EditEnd {
  kEnter,        // the answer is complete
  kEndOfInput,   // Ctrl-D on an empty answer
  kHangUp,       // the terminal is gone: nothing read is an answer
  kUnreachable,  // in the background of a group no shell can bring back: it can never be read
  kSignal,       // an ending signal came (or its key was pressed); err->signal is its number
  kReadError,    // reading the terminal failed; *err says why
  kUnavailable,  // the terminal's modes cannot be read, so no raw mode; nothing was shown or read
};

/// The terminal for a dialogue of several answers read with the line editor. It is in raw mode
/// from the first answer until Release, so that keys typed ahead between two questions are neither
/// echoed by the terminal nor lost, and it catches the editor's signals all that time, so that one
/// that comes between two questions still finds the terminal to restore. Nothing is shown or read
/// while the program is in the background: it stops, as a reader of the terminal there does,
/// until it is brought to the foreground. Only one exists at a time.
class TerminalDialogue {
 public:
  TerminalDialogue(int in_fd, int out_fd);
  TerminalDialogue(const TerminalDialogue&) = delete;
  TerminalDialogue& operator=(const TerminalDialogue&) = delete;
  ~TerminalDialogue();

  /// Shows `prompt`'s lead and then its text and reads one answer with the line editor, with
  /// bracketed paste on. `pending` holds bytes already read and gets those read beyond the answer.
  /// The terminal's suspend key (and SIGTSTP) restores the terminal and stops the program's process
  /// group; whenever the program is continued, it takes the terminal again and draws the prompt
  /// and the answer so far. An ending signal, or the interrupt or quit key, hands the signal back.
  /// Up, Down and Tab pick from its choices, and Up and Tab recall earlier answers to its field
  /// once RecallHistory has said where they come from; its header is previewed under the answer.
  EditEnd Read(const Prompt& prompt, std::string* pending, std::string* answer, Error* err);

  /// Earlier answers come from the history `start` reads: begun when a key first asks for them,
  /// or, `amending`, with the first question (the type question then recalls the amended
  /// commit's type). Read while keys keep being taken; where it fails or takes longer than
  /// kHistoryWait, those keys do nothing.
  void RecallHistory(HistoryStart start, bool amending);

  /// Gives the terminal back as it was found, once the answers it still owes are in (`unread`,
  /// bytes read beyond the last answer, may hold some). Returns an ending signal that came since
  /// the last answer, or 0.
  int Release(std::string_view unread);

  /// How long the window must keep its size before a resize is drawn, in milliseconds: tmux
  /// re-wraps its screen at once but tells the program a burst's later sizes up to a quarter of a
  /// second apart, and a drawing made for one width that lands on another goes wrong.
  static constexpr int kResizeSettle = 300;

 private:
  class Session;
  // Raw mode ends, the answers owed read first.
  void Leave();
  // Sends what the editor drew, in a synchronized block where the terminal has them.
  void Send(Editor& editor);
  TerminalHabits habits_;
  int in_fd_;
  int out_fd_;
  SignalScope signals_;
  SignalBlock no_stop_on_output_;
  RawTerminal terminal_;
  HistoryReading history_;
  bool version_asked_ = false;       // which terminal it is, asked once
  bool synchronized_asked_ = false;  // whether it has synchronized output, asked once
  bool synchronized_ = false;        // it has: each redraw goes between the mode's start and end
};
