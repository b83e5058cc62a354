#include "terminal.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "output.h"
#include "signals.h"

namespace {

// What the handler of a signal that would end the program in raw mode needs to give the terminal
// back: set while raw mode is on, read only by the handler.
volatile sig_atomic_t modes_to_restore = 0;
int restore_in_fd = -1;
int restore_out_fd = -1;
termios restore_modes = {};

constexpr char kBracketedPasteOn[] = "\x1b[?2004h";
constexpr char kBracketedPasteOff[] = "\x1b[?2004l";

// Signals whose default action ends the program, but for SIGKILL and the ending signals that the
// editor's own scope catches. The real-time ones are added where the list is walked.
constexpr int kOtherEndingSignals[] = {SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,   SIGVTALRM, SIGPROF,
                                       SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,    SIGSYS,    SIGTRAP,
                                       SIGABRT, SIGBUS,  SIGFPE,  SIGSTKFLT, SIGILL,    SIGSEGV};

template <typename F>
void ForEachOtherEndingSignal(F f) {
  for (int sig : kOtherEndingSignals) {
    f(sig);
  }
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    f(sig);
  }
}

// Async-signal-safe calls only. Where the program is in the foreground, the terminal gets its
// modes back; then the signal acts as it would have: re-raised with its default action, it is
// taken as this handler returns (a fault, by the faulting instruction run again).
void RestoreThenEnd(int sig) {
  const int saved_errno = errno;
  if (modes_to_restore != 0 && tcgetpgrp(restore_in_fd) == getpgrp()) {
    ssize_t ignored = write(restore_out_fd, kBracketedPasteOff, sizeof kBracketedPasteOff - 1);
    (void)ignored;
    tcsetattr(restore_in_fd, TCSANOW, &restore_modes);
  }
  signal(sig, SIG_DFL);
  raise(sig);
  errno = saved_errno;
}

}  // namespace

bool UseLineEditor() {
  const char* term = getenv("TERM");
  return isatty(0) == 1 && isatty(1) == 1 && (term == nullptr || strcmp(term, "dumb") != 0);
}

WindowSize TerminalSize(int fd) {
  winsize size = {};
  WindowSize out;
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    out.columns = size.ws_col;
    out.rows = size.ws_row;
  }
  return out;
}

RawTerminal::RawTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  saved_ok_ = tcgetattr(in_fd_, &saved_) == 0;
}

RawTerminal::~RawTerminal() {
  Leave();
  if (guarding_) {
    // Back to the default action each had (a signal ignored at the start was never taken over).
    ForEachOtherEndingSignal([](int sig) {
      struct sigaction now = {};
      if (sigaction(sig, nullptr, &now) == 0 && now.sa_handler == RestoreThenEnd) {
        signal(sig, SIG_DFL);
      }
    });
  }
}

RawTerminal::Place RawTerminal::Where() const {
  const pid_t foreground = tcgetpgrp(in_fd_);
  if (foreground < 0) {
    return errno == ENOTTY ? Place::kForeground : Place::kGone;
  }
  return foreground == getpgrp() ? Place::kForeground : Place::kBackground;
}

SignalKeys RawTerminal::signal_keys() const {
  if (!saved_ok_ || (saved_.c_lflag & ISIG) == 0) {
    return SignalKeys{0, 0, 0};
  }
  return SignalKeys{static_cast<char>(saved_.c_cc[VINTR]), static_cast<char>(saved_.c_cc[VQUIT]),
                    static_cast<char>(saved_.c_cc[VSUSP])};
}

bool RawTerminal::Enter() {
  if (!saved_ok_) {
    errno = ENOTTY;
    return false;
  }
  termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK | PARMRK);
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN | ISIG);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the editor writes its own "\r\n"
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(in_fd_, TCSANOW, &raw) != 0) {
    return false;
  }
  raw_modes_ = raw;
  restore_in_fd = in_fd_;
  restore_out_fd = out_fd_;
  restore_modes = saved_;
  modes_to_restore = 1;
  if (!guarding_) {
    guarding_ = true;
    ForEachOtherEndingSignal([](int sig) {
      struct sigaction now = {};
      if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) {
        return;  // ignored, or handled by someone else: theirs to keep
      }
      struct sigaction action = {};
      action.sa_handler = RestoreThenEnd;
      sigemptyset(&action.sa_mask);
      sigaction(sig, &action, nullptr);
    });
  }
  // Again after every stop: the shell may have turned bracketed paste off meanwhile.
  WriteAll(out_fd_, kBracketedPasteOn);
  raw_ = true;
  return true;
}

void RawTerminal::Leave() {
  if (raw_) {
    raw_ = false;
    modes_to_restore = 0;
    if (Where() == Place::kForeground) {
      WriteAll(out_fd_, kBracketedPasteOff);
      tcsetattr(in_fd_, TCSANOW, &saved_);
    }
  }
}

void RawTerminal::WriteText(std::string_view text) const {
  if (!raw_) {
    WriteAll(out_fd_, text);
    return;
  }
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  WriteAll(out_fd_, out);
}

bool RawTerminal::Untouched() const {
  termios now = {};
  return raw_ && Where() == Place::kForeground && tcgetattr(in_fd_, &now) == 0 &&
         now.c_iflag == raw_modes_.c_iflag && now.c_oflag == raw_modes_.c_oflag &&
         now.c_lflag == raw_modes_.c_lflag &&
         std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(raw_modes_.c_cc));
}
