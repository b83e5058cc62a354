// One answer edited at a terminal: keys decoded from the bytes it is fed are applied to the
// answer and shown, without waiting, reading or writing; the caller sends what it drew. Its parts:
// keys (bytes to keys), line_buffer (the answer and its cursor), recall (Up, Down and Tab),
// display (what is drawn and when the terminal is asked), replies (what the terminal answers).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display.h"
#include "history.h"
#include "keys.h"
#include "line_buffer.h"
#include "recall.h"
#include "replies.h"
#include "terminal.h"
#include "widths.h"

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
  /// The same, marked by what made it.
  Frame TakeFrame() { return display_.TakeFrame(); }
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
