// The line editor for answers typed at a terminal: what is on the screen is what is answered.
//
// Its parts stand on each other: keys (bytes to keys), line_buffer (the answer and its cursor),
// layout (where each character falls), screen (the escape sequences that show it), terminal (raw
// mode and the program's place). Here they meet: Editor edits one answer from the bytes it is fed,
// without waiting, reading or writing; TerminalDialogue is the one loop that waits, reads and
// writes, and acts on signals.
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
#include "error.h"
#include "history.h"
#include "keys.h"
#include "line_buffer.h"
#include "recall.h"
#include "signals.h"
#include "terminal.h"
#include "widths.h"

/// Synchronized output (DEC private mode 2026): a terminal that has it shows a redraw sent between
/// its start and its end at once, without flicker. Whether it has it is asked once (DECRQM).
inline constexpr size_t kSynchronizedOutputMode = 2026;
inline constexpr char kAskSynchronizedOutput[] = "\x1b[?2026$p";
inline constexpr char kBeginSynchronized[] = "\x1b[?2026h";
inline constexpr char kEndSynchronized[] = "\x1b[?2026l";

/// Which terminal it is (Secondary Device Attributes), asked once with the first prompt: what
/// xterm.js, the emulator of VS Code's terminal and many others, says is the one answer that
/// tells a resize's kind where the cursor's column cannot.
inline constexpr char kAskTerminalVersion[] = "\x1b[>c";
/// "What are you" (Primary Device Attributes), which every terminal answers, in order.
inline constexpr char kAskAttributes[] = "\x1b[c";
inline constexpr size_t kXtermJsKind = 0;
inline constexpr size_t kXtermJsVersion = 276;

/// One answer being edited: keys decoded from the bytes it is fed are applied to the line buffer
/// and shown on the screen, whose output the caller sends to the terminal.
class Editor {
 public:
  /// What Feed stopped at.
  enum class Event {
    kMore,        // every complete key is taken; more bytes are needed
    kEnter,       // the answer is done
    kEndOfInput,  // Ctrl-D on an empty answer
    kInterrupt,   // the terminal's signal keys
    kQuit,
    kSuspend,
    kNeedHistory,  // an Up, Down or Tab waits for the earlier answers (RecallLater)
  };

  /// `habits` (what the terminal was found to do) and `choices` (the answers that Up, Down and
  /// Tab pick from, in their order; none for a free answer) must outlive it.
  Editor(std::string_view prompt, SignalKeys signal_keys, TerminalHabits& habits,
         std::span<const std::string_view> choices = {})
      : buffer_(prompt),
        decoder_(signal_keys),
        habits_(&habits),
        recall_(choices),
        display_(80, habits, buffer_.answer_start()) {}

  /// Shows the prompt and the answer so far for a terminal of `size`: `fresh` from the current
  /// cursor (the first time), otherwise again from the start of the current row.
  void Show(WindowSize size, bool fresh);
  /// Takes the keys at the start of `*pending` and removes them, until one needs the caller or
  /// only the beginning of a key is left (taken as it is when `final`), then shows what changed.
  Event Feed(std::string* pending, bool final);
  /// The width of the window the answer is laid out for.
  size_t columns() const { return display_.columns(); }

  /// For a question whose earlier answers are recalled: until GiveHistory, Feed stops before
  /// an Up, Down or Tab (kNeedHistory), so that keys typed before the history is read act on it
  /// in order.
  void RecallLater() { history_ = History::kAwaited; }
  /// The earlier answers to `field` (Recall::Give), or none where they could not be read (Up,
  /// Down and Tab then do nothing but step through the choices). `history` must outlive it.
  void GiveHistory(const EarlierAnswers* history, Field field, bool amending);
  /// Shows the header the answer makes after `header_start` under the answer.
  void Preview(std::string_view header_start) { preview_ = header_start; }
  /// Shows it all again for a terminal now of `size`.
  void Resize(WindowSize size) { display_.Resize(buffer_, size.columns, size.rows); }
  /// Ends the answer's rows as Enter's echo would.
  void Finish() { display_.Finish(buffer_); }
  /// How long more to wait for the terminal's answer, in milliseconds (0 when the time is up), or
  /// -1 when none is awaited.
  int AnswerWait() const { return display_.AnswerWait(); }
  /// The time for the terminal's answer is up: what changed is shown as guessed.
  void NoAnswer() { display_.NoAnswer(buffer_, /*late=*/true); }
  /// The terminal has been quiet for as long as QuietLimit allows.
  void Pause() { decoder_.Pause(); }
  /// How long the terminal may stay quiet before Pause, in milliseconds; 0 for no limit.
  int QuietLimit() const { return decoder_.QuietLimit(); }

  /// What to send to the terminal since the last call.
  std::string TakeOutput() { return display_.TakeOutput(); }
  /// The state the terminal reported for synchronized output (1 to 4, as DECRQM answers, 0 for
  /// a mode it does not know), or -1 before it said.
  int synchronized_output() const { return synchronized_output_; }
  std::string_view answer() const { return buffer_.answer(); }

 private:
  // An answer of the terminal's to a question of the display's (or to the ones asked once):
  // what came before it is drawn first.
  void TerminalAnswered(const Key& key, size_t* changed);
  // Up, Down or Tab as the question has it; returns where the answer changed.
  size_t Recalled(Key::Kind kind, bool again);

  LineBuffer buffer_;
  KeyDecoder decoder_;
  TerminalHabits* habits_;
  Recall recall_;
  enum class History { kNone, kAwaited, kGiven } history_ = History::kNone;
  Display display_;
  std::string preview_;     // the header's start, where the header is previewed
  bool tabbed_ = false;     // the last key was Tab
  int attributes_due_ = 0;  // "what are you" answers still to come after cursor reports that came
  int synchronized_output_ = -1;  // the state the terminal reported for mode 2026, or -1
};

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

  /// Shows `lead` and then `prompt` and reads one answer with the line editor, with bracketed
  /// paste on. `pending` holds bytes already read and gets those read beyond the answer. The
  /// terminal's suspend key (and SIGTSTP) restores the terminal and stops the program's process
  /// group; whenever the program is continued, it takes the terminal again and draws the prompt
  /// and the answer so far. An ending signal, or the interrupt or quit key, hands the signal back.
  /// `choices` are the answers that Up, Down and Tab pick from (none for a free answer).
  /// Up and Tab recall earlier answers to `field` once RecallHistory has said where they come from.
  /// `preview`, a header's start, shows the header the answer makes under the answer.
  EditEnd Read(std::string_view lead, std::string_view prompt,
               std::span<const std::string_view> choices, Field field, std::string_view preview,
               std::string* pending, std::string* answer, Error* err);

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
  using Owed = TerminalHabits::Owed;
  // Raw mode ends, the answers owed read first.
  void Leave();
  void ReadOwedAnswers();
  // An answer among keys read but never fed to an editor is owed no more.
  void Owe(const Key& key);
  // Sends what the editor drew, in a synchronized block where the terminal has them.
  void Send(Editor& editor);
  // The history: started when first asked for, read while it comes, given to an editor once
  // whole.
  void StartHistory();
  void ReadHistory();
  void OfferHistory(Editor& editor, Field field) const;
  // Read, failed or given up on: the keys that wait for it may go on.
  bool HistoryDone() const { return history_started_ && !history_run_; }
  bool Recalls(Field field) const { return start_history_ && (field != Field::kType || amending_); }

  TerminalHabits habits_;
  int in_fd_;
  int out_fd_;
  SignalScope signals_;
  SignalBlock no_stop_on_output_;
  RawTerminal terminal_;
  HistoryStart start_history_;
  bool amending_ = false;
  std::unique_ptr<BackgroundRun> history_run_;  // while the history is read
  std::chrono::steady_clock::time_point history_due_;
  std::string history_bytes_;
  std::optional<EarlierAnswers> history_;
  bool history_started_ = false;
  bool version_asked_ = false;       // which terminal it is, asked once
  bool synchronized_asked_ = false;  // whether it has synchronized output, asked once
  bool synchronized_ = false;        // it has: each redraw goes between the mode's start and end
};
