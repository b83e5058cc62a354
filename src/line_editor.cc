#include "line_editor.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "output.h"
#include "text.h"

void Editor::Show(WindowSize size, bool fresh) {
  screen_ = Screen(size.columns, *widths_, buffer_.answer_start(), size.rows);
  if (fresh) {
    screen_.Start(buffer_);
  } else {
    screen_.DrawAll(buffer_);
  }
}

Editor::Event Editor::Feed(std::string* pending, bool final) {
  size_t used = 0;
  size_t changed = std::string::npos;
  Event event = Event::kMore;
  Key key;
  while (event == Event::kMore && used < pending->size() &&
         decoder_.Next(std::string_view(*pending).substr(used), final, &key)) {
    used += key.size;
    const bool tabbed = tabbed_;
    tabbed_ = key.kind == Key::Kind::kTab;
    if (key.kind == Key::Kind::kCursorReport) {
      tabbed_ = tabbed;  // not a key the person pressed
    }
    switch (key.kind) {
      case Key::Kind::kEnter:
        event = Event::kEnter;
        break;
      case Key::Kind::kEndOfInput:
        if (buffer_.answer().empty()) {
          event = Event::kEndOfInput;
        } else {
          changed = std::min(changed, buffer_.Apply(key));
        }
        break;
      case Key::Kind::kInterrupt:
        event = Event::kInterrupt;
        break;
      case Key::Kind::kQuit:
        event = Event::kQuit;
        break;
      case Key::Kind::kSuspend:
        event = Event::kSuspend;
        break;
      case Key::Kind::kUp:
      case Key::Kind::kDown:
        changed = std::min(changed, Step(key.kind == Key::Kind::kDown));
        break;
      case Key::Kind::kTab:
        screen_.Refresh(buffer_, changed);  // a list is shown below what is drawn
        changed = Complete(tabbed);
        break;
      case Key::Kind::kClearScreen:
        screen_.Refresh(buffer_, changed);
        changed = std::string::npos;
        screen_.Clear(buffer_);
        break;
      case Key::Kind::kCursorReport:
        screen_.Refresh(buffer_, changed);  // what came before it is shown in order
        changed = std::string::npos;
        screen_.Answer(buffer_, key.row, key.column);
        ++attributes_due_;  // the answer to the question asked with it follows
        break;
      case Key::Kind::kDeviceAttributes:
        if (attributes_due_ > 0) {
          --attributes_due_;  // after its cursor report, as every terminal answers
          break;
        }
        // Before the cursor report: the terminal answers no cursor report; wait no longer.
        screen_.Refresh(buffer_, changed);
        changed = std::string::npos;
        screen_.NoAnswer(buffer_);
        break;
      case Key::Kind::kModeReport:
        if (key.row == kSynchronizedOutputMode) {
          synchronized_output_ = static_cast<int>(key.column);
        }
        break;
      default:
        changed = std::min(changed, buffer_.Apply(key));
        break;
    }
  }
  pending->erase(0, used);
  screen_.Refresh(buffer_, changed);
  NoteQuestion();
  return event;
}

size_t Editor::Step(bool down) {
  if (choices_.empty()) {
    return std::string::npos;
  }
  const size_t n = choices_.size();
  const auto at = std::find(choices_.begin(), choices_.end(), buffer_.answer());
  size_t next = down ? 0 : n - 1;
  if (at != choices_.end()) {
    const auto i = static_cast<size_t>(at - choices_.begin());
    next = down ? (i + 1) % n : (i + n - 1) % n;
  }
  return buffer_.Replace(choices_[next]);
}

size_t Editor::Complete(bool again) {
  // Spaces around the keyword are no part of it, as Enter takes them.
  const std::string_view answer = TrimSpace(buffer_.answer());
  std::vector<std::string_view> matches;
  for (std::string_view choice : choices_) {
    if (choice.starts_with(answer)) {
      matches.push_back(choice);
    }
  }
  if (matches.empty()) {
    return std::string::npos;
  }
  // As far as every match agrees.
  std::string_view common = matches[0];
  for (std::string_view match : matches) {
    size_t i = 0;
    while (i < common.size() && i < match.size() && common[i] == match[i]) {
      ++i;
    }
    common = common.substr(0, i);
  }
  if (common.size() > answer.size() || matches.size() == 1) {
    return buffer_.Replace(common);
  }
  if (again) {
    std::string list;
    for (std::string_view match : matches) {
      list += list.empty() ? "" : "  ";
      list += match;
    }
    screen_.List(buffer_, list);
  }
  return std::string::npos;
}

void Editor::NoteQuestion() {
  if (screen_.questions() != questions_) {
    questions_ = screen_.questions();
    asked_at_ = std::chrono::steady_clock::now();
  }
}

int Editor::AnswerWait() const {
  if (!screen_.awaiting()) {
    return -1;
  }
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - asked_at_);
  return std::max(0, TerminalDialogue::kAnswerWait - static_cast<int>(waited.count()));
}

TerminalDialogue::TerminalDialogue(int in_fd, int out_fd)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      signals_({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT},
               /*keep_ignored=*/true),
      no_stop_on_output_(SIGTTOU),
      terminal_(in_fd, out_fd) {}

TerminalDialogue::~TerminalDialogue() { Release(); }

int TerminalDialogue::Release() {
  terminal_.Leave();
  signals_.LetIn();
  return EndingSignalIn(signals_.Take());
}

EditEnd TerminalDialogue::Read(std::string_view lead, std::string_view prompt,
                               std::span<const std::string_view> choices, std::string* pending,
                               std::string* answer, Error* err) {
  SignalScope& signals = signals_;
  RawTerminal& terminal = terminal_;
  Editor editor(prompt, terminal.signal_keys(), widths_, choices);
  auto send = [&] {
    std::string out = editor.TakeOutput();
    if (const int state = editor.synchronized_output(); state >= 0) {
      synchronized_ = state >= 1 && state <= 3;  // set or reset now, or set for good
    }
    if (out.empty()) {
      return;
    }
    // Asked with the first question that goes to the terminal anyway, never before a prompt.
    if (!synchronized_asked_ && out.find(kCursorQuestion) != std::string::npos) {
      out += kAskSynchronizedOutput;
      synchronized_asked_ = true;
    }
    // A clear of the whole display is left outside, as the mode's terminals ask.
    if (synchronized_ && out.find("\x1b[2J") == std::string::npos) {
      out = kBeginSynchronized + out + kEndSynchronized;
    }
    WriteAll(out_fd_, out);
  };
  bool shown = false;       // the lead and the prompt have been written once
  bool active = false;      // in the foreground, in raw mode, with the question drawn
  bool finished = true;     // the cursor stands below what was drawn, on a fresh row
  bool final = false;       // the terminal fell quiet: take a key's beginning as it is
  bool retry_soon = false;  // in the background where stopping is not possible: look again soon
  // A resize is drawn once the window has kept its size for a moment: a drawing made for one
  // width that reaches a terminal already at another lands in the wrong place. Keys wait too, so
  // that the screen still shows what the editor last drew when it is drawn again.
  bool resizing = false;
  auto resize_due = std::chrono::steady_clock::time_point{};

  // Every way out: the answer's rows ended as Enter's echo would end them, and a signal that came
  // meanwhile taking the place of what would have been returned. Raw mode stays for the next
  // question; Release ends it.
  auto end_with = [&](EditEnd end, int signal_to_group = 0) {
    if (active) {
      editor.Finish();
      send();
    }
    if (signal_to_group != 0) {
      // What the terminal itself would have done for the key, once it is restored: the whole
      // group gets the signal.
      terminal.Leave();
      kill(0, signal_to_group);
      err->signal = signal_to_group;
    }
    signals.LetIn();
    if (const int late = EndingSignalIn(signals.Take()); late != 0 && end != EditEnd::kSignal) {
      end = EditEnd::kSignal;
      err->signal = late;
    }
    answer->assign(editor.answer());
    return end;
  };
  auto suspend = [&] {
    if (IsIgnored(SIGTSTP)) {
      return;  // started without job control: nothing to stop for
    }
    if (active) {
      editor.Finish();
      send();
      terminal.Leave();
      active = false;
      finished = true;
    }
    signals.StopGroup(SIGTSTP);
  };

  for (;;) {
    const unsigned arrived = signals.Take();
    if (const int sig = EndingSignalIn(arrived); sig != 0) {
      err->signal = sig;
      return end_with(EditEnd::kSignal);
    }
    if ((arrived & (1u << SIGCONT)) != 0 && active) {
      // Stopped and continued from outside. Where the terminal is still ours as we left it, the
      // question is drawn again below; where a shell has had it, it is drawn on the shell's
      // fresh row.
      active = false;
      finished = !terminal.Untouched();
    }
    if ((arrived & (1u << SIGTSTP)) != 0) {
      suspend();
    }
    if ((arrived & (1u << SIGWINCH)) != 0 && active) {
      resizing = true;
      resize_due = std::chrono::steady_clock::now() + std::chrono::milliseconds(kResizeSettle);
    }
    if (resizing && (!active || std::chrono::steady_clock::now() >= resize_due)) {
      if (active) {
        editor.Resize(TerminalSize(out_fd_));
        send();
      }
      resizing = false;
    }

    retry_soon = false;
    if (!active) {
      switch (terminal.Where()) {
        case RawTerminal::Place::kGone:
          return end_with(EditEnd::kHangUp);
        case RawTerminal::Place::kBackground:
          // As a read from the background would: the group stops until it is brought back. A
          // group that cannot stop (orphaned: no shell is left to bring it back) can never read
          // the terminal; one that ignores the stop looks again now and then.
          if (!signals.StopGroup(SIGTTIN)) {
            if (!IsIgnored(SIGTTIN)) {
              return end_with(EditEnd::kUnreachable);
            }
            retry_soon = true;
          }
          break;
        case RawTerminal::Place::kForeground:
          if (!shown) {
            if (!terminal.usable()) {
              return EditEnd::kUnavailable;
            }
            terminal.WriteText(lead);
          }
          if (!terminal.Enter()) {
            *err = PosixError("read standard input", errno);
            return end_with(EditEnd::kReadError);
          }
          if (!finished) {
            editor.Finish();
            send();
          }
          editor.Show(TerminalSize(out_fd_), !shown);
          resizing = false;  // drawn for the width it has now
          send();
          shown = true;
          active = true;
          finished = false;
          break;
      }
    }

    while (active && !resizing) {
      const Editor::Event event = editor.Feed(pending, final);
      send();
      if (event == Editor::Event::kMore) {
        break;
      }
      switch (event) {
        case Editor::Event::kEnter:
          return end_with(EditEnd::kEnter);
        case Editor::Event::kEndOfInput:
          return end_with(EditEnd::kEndOfInput);
        case Editor::Event::kInterrupt:
        case Editor::Event::kQuit: {
          const int sig = event == Editor::Event::kInterrupt ? SIGINT : SIGQUIT;
          if (!IsIgnored(sig)) {
            return end_with(EditEnd::kSignal, sig);
          }
          break;
        }
        case Editor::Event::kSuspend:
          suspend();  // the keys after it are read once the program is continued
          break;
        case Editor::Event::kMore:
          break;
      }
    }
    final = false;
    if (!active && !retry_soon) {
      continue;
    }

    // Waiting: for a key, for the rest of one, or for the end of a paste's burst; in the
    // background only for a signal, or, where the program could not stop, for a moment.
    pollfd in = {in_fd_, POLLIN, 0};
    if (editor.AnswerWait() == 0) {
      editor.NoAnswer();
      send();
    }
    int limit_ms = 0;
    if (!active) {
      limit_ms = retry_soon ? 200 : 0;
    } else if (!pending->empty()) {
      limit_ms = KeyDecoder::kKeyWait;
    } else {
      limit_ms = editor.QuietLimit();
    }
    // A timer of the editor's own ends the wait sooner: the time the terminal's answer about
    // widths is waited for, or the time a resize is due (until then only signals and that time
    // are waited for).
    int timer_ms = editor.AnswerWait();
    if (resizing) {
      timer_ms =
          std::max<int>(1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                resize_due - std::chrono::steady_clock::now())
                                                .count()));
      limit_ms = 0;
    }
    const bool for_timer = timer_ms > 0 && (limit_ms == 0 || timer_ms < limit_ms);
    if (for_timer) {
      limit_ms = timer_ms;
    }
    if (!active && limit_ms == 0) {
      continue;  // continued: look at where the program now stands
    }
    const timespec limit = {limit_ms / 1000, (limit_ms % 1000) * 1'000'000L};
    const int ready =
        ppoll(&in, active ? 1 : 0, limit_ms > 0 ? &limit : nullptr, signals.WaitMask());
    if (ready < 0 && errno != EINTR) {
      *err = PosixError("read standard input", errno);
      return end_with(EditEnd::kReadError);
    }
    if (ready < 0 || !active) {
      continue;
    }
    if (ready == 0) {
      if (for_timer) {
        continue;
      }
      final = true;
      if (pending->empty()) {
        editor.Pause();
      }
      continue;
    }
    char chunk[4096];
    const ssize_t n = read(in_fd_, chunk, sizeof chunk);
    if (n > 0) {
      pending->append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno == EIO) {
      // In raw mode a terminal reads nothing only once it is gone; EIO also comes to a reader in
      // the background that cannot be stopped.
      if (terminal.Where() != RawTerminal::Place::kBackground) {
        return end_with(EditEnd::kHangUp);
      }
      active = false;
      finished = false;
    } else if (errno != EINTR && errno != EAGAIN) {
      *err = PosixError("read standard input", errno);
      return end_with(EditEnd::kReadError);
    }
  }
}
