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
  // Again after every stop: the shell may have turned bracketed paste off meanwhile.
  WriteAll(out_fd_, "\x1b[?2004h");
  raw_ = true;
  return true;
}

void RawTerminal::Leave() {
  if (raw_) {
    raw_ = false;
    if (Where() == Place::kForeground) {
      WriteAll(out_fd_, "\x1b[?2004l");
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
