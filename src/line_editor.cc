#include "line_editor.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include "output.h"
#include "text.h"

TerminalDialogue::TerminalDialogue(int in_fd, int out_fd)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      signals_({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT},
               /*keep_ignored=*/true),
      no_stop_on_output_(SIGTTOU),
      terminal_(in_fd, out_fd) {}

TerminalDialogue::~TerminalDialogue() { Release({}); }

void TerminalDialogue::Leave() {
  if (terminal_.raw() && habits_.owed.Any()) {
    ReadOwedAnswers(in_fd_, out_fd_, &habits_);
  }
  terminal_.Leave();
}

int TerminalDialogue::Release(std::string_view unread) {
  for (KeyDecoder decoder; !unread.empty();) {
    Key key;
    decoder.Next(unread, /*final=*/true, &key);
    Owe(key, &habits_.owed);  // answers read ahead of the keys were never fed to an editor
    unread.remove_prefix(key.size);
  }
  Leave();
  history_.End();  // a history still being read is not waited for
  signals_.LetIn();
  return EndingSignalIn(signals_.Take());
}

// One answer read at the terminal: a loop over the session's phases, with one deadline at a time.
class TerminalDialogue::Session {
 public:
  Session(TerminalDialogue& dialogue, const Prompt& prompt, std::string* pending,
          std::string* answer, Error* err)
      : d_(dialogue),
        editor_(prompt.text, dialogue.terminal_.signal_keys(), dialogue.habits_, prompt.choices),
        field_(prompt.field),
        lead_(prompt.lead),
        pending_(pending),
        answer_(answer),
        err_(err) {
    editor_.Preview(prompt.header_start);
    if (d_.history_.Recalls(prompt.field)) {
      editor_.RecallLater();
      if (d_.history_.amending()) {
        d_.history_.Start();  // the amended commit's answers are the first recalled
      }
    }
  }

  EditEnd Run() {
    for (;;) {
      // Each turn: the signals that came, the phase's step (a phase that changes goes on to the
      // next one's at once: keys typed ahead are taken as soon as the question is drawn), and one
      // wait until the phase's next deadline.
      std::optional<EditEnd> end = TakeSignals();
      if (!end && phase_ == Phase::kAway) {
        end = Arrive();
      }
      if (!end && phase_ == Phase::kSettling && Clock::now() >= due_) {
        editor_.Resize(TerminalSize(d_.out_fd_));
        Send();
        phase_ = Phase::kEditing;
      }
      if (!end && phase_ == Phase::kEditing) {
        end = Edit();
      }
      if (!end) {
        end = Wait();
      }
      if (end) {
        return *end;
      }
    }
  }

 private:
  using Clock = std::chrono::steady_clock;
  enum class Phase {
    kAway,      // nothing drawn: before the first prompt, or stopped, continued, in the background
    kHeldOff,   // in the background of a group that ignores the stop: looks again in a moment
    kEditing,   // in the foreground, raw, the question drawn: keys are taken
    kSettling,  // the window changed size: drawn again, keys and all, once it keeps one
  };
  // How long kHeldOff waits before it looks again.
  static constexpr auto kHeldOffWait = std::chrono::milliseconds(200);

  // The signals that came: an ending one ends the answer; the others move the phase.
  std::optional<EditEnd> TakeSignals() {
    const uint64_t arrived = d_.signals_.Take();
    if (const int sig = EndingSignalIn(arrived); sig != 0) {
      err_->signal = sig;
      return End(EditEnd::kSignal);
    }
    if ((arrived & SignalBit(SIGCONT)) != 0 && Drawn()) {
      // Stopped and continued from outside. Where the terminal is still ours as we left it, the
      // question is drawn again below; where a shell has had it, on the shell's fresh row.
      phase_ = Phase::kAway;
      finished_ = !d_.terminal_.Untouched();
    } else if ((arrived & SignalBit(SIGCONT)) != 0 && phase_ == Phase::kHeldOff) {
      phase_ = Phase::kAway;  // perhaps brought to the foreground: look now
    }
    if ((arrived & SignalBit(SIGTSTP)) != 0) {
      Suspend();
    }
    if ((arrived & SignalBit(SIGWINCH)) != 0 && Drawn()) {
      Settle();
    }
    return std::nullopt;
  }

  // Away: where the program stands decides. In the foreground it takes the terminal and draws.
  std::optional<EditEnd> Arrive() {
    switch (d_.terminal_.Where()) {
      case RawTerminal::Place::kGone:
        return End(EditEnd::kHangUp);
      case RawTerminal::Place::kBackground:
        // As a read from the background would: the group stops until it is brought back. A group
        // that cannot stop (orphaned: no shell is left to bring it back) can never read the
        // terminal; one that ignores the stop looks again now and then.
        if (!d_.signals_.StopGroup(SIGTTIN)) {
          if (!IsIgnored(SIGTTIN)) {
            return End(EditEnd::kUnreachable);
          }
          phase_ = Phase::kHeldOff;
          due_ = Clock::now() + kHeldOffWait;
        }
        return std::nullopt;
      case RawTerminal::Place::kForeground:
        break;
    }
    if (!shown_) {
      if (!d_.terminal_.usable()) {
        return EditEnd::kUnavailable;
      }
      d_.terminal_.WriteText(lead_);
    }
    if (!d_.terminal_.Enter()) {
      *err_ = PosixError("read standard input", errno);
      return End(EditEnd::kReadError);
    }
    if (!finished_) {
      editor_.Finish();
      Send();
    }
    editor_.Show(TerminalSize(d_.out_fd_), !shown_);  // for the width it has now
    Send();
    shown_ = true;
    finished_ = false;
    phase_ = Phase::kEditing;
    return std::nullopt;
  }

  // Editing: the keys read so far, up to one that needs the dialogue.
  std::optional<EditEnd> Edit() {
    if (!offered_ && d_.history_.Recalls(field_) && d_.history_.done()) {
      Offer();  // read meanwhile (or given up on): the keys that waited for it act now, in order
    }
    // A key that would be drawn for a width the window no longer has waits with the resize: the
    // terminal may have re-laid its lines before the resize's signal comes.
    if (!pending_->empty() && TerminalSize(d_.out_fd_).columns != editor_.columns()) {
      Settle();
      return std::nullopt;
    }
    while (phase_ == Phase::kEditing) {
      const Editor::Event event = editor_.Feed(pending_, final_);
      Send();
      switch (event) {
        case Editor::Event::kMore:
          final_ = false;
          return std::nullopt;
        case Editor::Event::kEnter:
          return End(EditEnd::kEnter);
        case Editor::Event::kEndOfInput:
          return End(EditEnd::kEndOfInput);
        case Editor::Event::kInterrupt:
        case Editor::Event::kQuit: {
          const int sig = event == Editor::Event::kInterrupt ? SIGINT : SIGQUIT;
          if (!IsIgnored(sig)) {
            return End(EditEnd::kSignal, sig);
          }
          break;
        }
        case Editor::Event::kSuspend:
          Suspend();  // the keys after it are read once the program is continued
          break;
        case Editor::Event::kNeedHistory:
          d_.history_.Start();
          if (!d_.history_.done()) {
            return std::nullopt;  // the keys wait for it, up to its time
          }
          Offer();
          break;
      }
    }
    final_ = false;
    return std::nullopt;
  }

  // The one wait of a turn, until the phase's next deadline: in the foreground for a key, the
  // rest of one, the end of a paste's burst or the terminal's answer; otherwise for signals only.
  std::optional<EditEnd> Wait() {
    if (phase_ == Phase::kAway) {
      return std::nullopt;  // continued, or not yet drawn: look at where the program now stands
    }
    // While a resize settles, an answer that came waits with the keys: its time is not up.
    if (phase_ == Phase::kEditing && editor_.AnswerWait() == 0) {
      editor_.NoAnswer();
      Send();
    }
    int limit_ms = 0;        // 0: no limit
    bool for_timer = false;  // the limit is a deadline of the phase's, not the keys' quiet
    if (phase_ == Phase::kEditing) {
      limit_ms = pending_->empty() ? editor_.QuietLimit() : KeyDecoder::kKeyWait;
      // The time the terminal's answer about widths is waited for ends the wait sooner.
      if (const int answer_ms = editor_.AnswerWait();
          answer_ms > 0 && (limit_ms == 0 || answer_ms < limit_ms)) {
        limit_ms = answer_ms;
        for_timer = true;
      }
    } else {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due_ - Clock::now());
      limit_ms = std::max<int>(1, static_cast<int>(left.count()));
      for_timer = true;
    }
    // The history, while it is read, wakes the wait too, and its time ends it.
    const int history_fd = d_.history_.fd();
    if (history_fd >= 0) {
      LimitByHistory(&limit_ms, &for_timer);
    }
    pollfd fds[2] = {{d_.in_fd_, POLLIN, 0}, {history_fd, POLLIN, 0}};
    const bool reading = phase_ == Phase::kEditing;
    const timespec limit = {limit_ms / 1000, (limit_ms % 1000) * 1'000'000L};
    int ready = ppoll(reading ? fds : fds + 1, (reading ? 1 : 0) + (history_fd >= 0 ? 1 : 0),
                      limit_ms > 0 ? &limit : nullptr, d_.signals_.WaitMask());
    if (history_fd >= 0 && ready >= 0 &&
        (fds[1].revents != 0 || Clock::now() >= d_.history_.due())) {
      d_.history_.Read();
      if (fds[0].revents == 0 && ready > 0) {
        return std::nullopt;  // woken for the history alone: the keys' wait goes on
      }
      ready = fds[0].revents != 0 ? 1 : 0;
    }
    if (ready < 0 && errno != EINTR) {
      *err_ = PosixError("read standard input", errno);
      return End(EditEnd::kReadError);
    }
    if (ready == 0 && phase_ == Phase::kHeldOff) {
      phase_ = Phase::kAway;
    }
    if (ready < 0 || !reading) {
      return std::nullopt;
    }
    if (ready == 0) {
      if (!for_timer) {
        final_ = true;  // the terminal fell quiet: a key's beginning is taken as it is
        if (pending_->empty()) {
          editor_.Pause();
        }
      }
      return std::nullopt;
    }
    return Read();
  }

  // Where the history's time is up before the wait's, it ends the wait.
  void LimitByHistory(int* limit_ms, bool* for_timer) const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(d_.history_.due() - Clock::now());
    const int history_ms = std::max<int>(1, static_cast<int>(left.count()));
    if (*limit_ms == 0 || history_ms < *limit_ms) {
      *limit_ms = history_ms;
      *for_timer = true;
    }
  }

  std::optional<EditEnd> Read() {
    char chunk[4096];
    const ssize_t n = read(d_.in_fd_, chunk, sizeof chunk);
    if (n > 0) {
      pending_->append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno == EIO) {
      // In raw mode a terminal reads nothing only once it is gone; EIO also comes to a reader in
      // the background that cannot be stopped.
      if (d_.terminal_.Where() != RawTerminal::Place::kBackground) {
        return End(EditEnd::kHangUp);
      }
      phase_ = Phase::kAway;
      finished_ = false;
    } else if (errno != EINTR && errno != EAGAIN) {
      *err_ = PosixError("read standard input", errno);
      return End(EditEnd::kReadError);
    }
    return std::nullopt;
  }

  // A resize is drawn once the window has kept its size for a moment: a drawing made for one
  // width that reaches a terminal already at another lands in the wrong place. Keys wait too, so
  // that the screen still shows what the editor last drew when it is drawn again.
  void Settle() {
    phase_ = Phase::kSettling;
    due_ = Clock::now() + std::chrono::milliseconds(kResizeSettle);
  }

  void Suspend() {
    if (IsIgnored(SIGTSTP)) {
      return;  // started without job control: nothing to stop for
    }
    if (Drawn()) {
      editor_.Finish();
      Send();
      d_.Leave();
      phase_ = Phase::kAway;
      finished_ = true;
    }
    d_.signals_.StopGroup(SIGTSTP);
  }

  // Every way out: the answer's rows ended as Enter's echo would end them, and a signal that came
  // meanwhile taking the place of what would have been returned. Raw mode stays for the next
  // question; Release ends it.
  EditEnd End(EditEnd end, int signal_to_group = 0) {
    if (Drawn()) {
      editor_.Finish();
      Send();
    }
    if (signal_to_group != 0) {
      // What the terminal itself would have done for the key, once it is restored: the whole
      // group gets the signal.
      d_.Leave();
      kill(0, signal_to_group);
      err_->signal = signal_to_group;
    }
    d_.signals_.LetIn();
    if (const int late = EndingSignalIn(d_.signals_.Take()); late != 0 && end != EditEnd::kSignal) {
      end = EditEnd::kSignal;
      err_->signal = late;
    }
    answer_->assign(editor_.answer());
    return end;
  }

  void Send() { d_.Send(editor_); }
  // The earlier answers to this question, or none where they could not be read.
  void Offer() {
    offered_ = true;
    editor_.GiveHistory(d_.history_.answers(), field_, d_.history_.amending());
  }
  // The question is on the screen, in raw mode, in the foreground.
  bool Drawn() const { return phase_ == Phase::kEditing || phase_ == Phase::kSettling; }

  TerminalDialogue& d_;
  Editor editor_;
  Field field_;
  std::string_view lead_;
  std::string* pending_;
  std::string* answer_;
  Error* err_;
  Phase phase_ = Phase::kAway;
  bool shown_ = false;     // the lead and the prompt have been written once
  bool finished_ = true;   // the cursor stands below what was drawn, on a fresh row
  bool final_ = false;     // the terminal fell quiet: take a key's beginning as it is
  bool offered_ = false;   // the earlier answers were given to the editor
  Clock::time_point due_;  // when kSettling draws, or kHeldOff looks again
};

EditEnd TerminalDialogue::Read(const Prompt& prompt, std::string* pending, std::string* answer,
                               Error* err) {
  return Session(*this, prompt, pending, answer, err).Run();
}

void TerminalDialogue::RecallHistory(HistoryStart start, bool amending) {
  history_.From(std::move(start), amending);
}

void TerminalDialogue::Send(Editor& editor) {
  Frame frame = editor.TakeFrame();
  std::string& out = frame.bytes;
  if (const int state = editor.synchronized_output(); state >= 0) {
    synchronized_ = state >= 1 && state <= 3;  // set or reset now, or set for good
  }
  if (out.empty()) {
    return;
  }
  if (!habits_.owed.Any()) {
    habits_.owed.since = std::chrono::steady_clock::now();
  }
  habits_.owed.attributes += frame.questions;
  if (!version_asked_) {
    out += kAskTerminalVersion;  // after the first prompt, which is there at once all the same
    version_asked_ = true;
    habits_.owed.version = true;
    habits_.answer_time.AskedVersion();
  }
  // Asked with the first question that goes to the terminal anyway, never before a prompt.
  if (!synchronized_asked_ && frame.questions > 0) {
    out += kAskSynchronizedOutput;
    synchronized_asked_ = true;
    habits_.owed.mode = true;
  }
  // A clear of the whole display is left outside, as the mode's terminals ask; one run of cells
  // or a cursor's move has no state between to show.
  if (synchronized_ && !frame.clears && frame.redraws) {
    out = kBeginSynchronized + out + kEndSynchronized;
  }
  WriteAll(out_fd_, out);
}
