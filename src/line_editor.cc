#include "line_editor.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "chars.h"
#include "output.h"
#include "signals.h"
#include "text.h"

namespace {

// The length of the run of text at the start of `in`: characters that are no control, and
// malformed bytes, which are kept as they came. It stops before a character that may still be
// arriving, unless `final`.
size_t TextRun(std::string_view in, bool final) {
  size_t pos = 0;
  while (pos < in.size()) {
    const std::string_view rest = in.substr(pos);
    if (!final && IsIncompleteRune(rest)) {
      break;
    }
    const Rune r = DecodeRune(rest);
    if (r.value != kInvalidRune && IsControl(r.value)) {
      break;
    }
    pos += r.size;
  }
  return pos;
}

}  // namespace

int KeyDecoder::QuietLimit() const {
  switch (paste_) {
    case Paste::kInside:
      return kKeyWait;
    case Paste::kTail:
      return kBurstGap;
    case Paste::kNone:
      break;
  }
  return 0;
}

// A control byte in a paste: a line break or a tab is one space (a CRLF one in all), any other is
// dropped.
bool KeyDecoder::PasteText(unsigned char b, Key* key) {
  key->size = 1;
  if (b == '\n' && after_cr_) {
    after_cr_ = false;  // the second half of a CRLF
    return true;
  }
  after_cr_ = b == '\r';
  if (b == '\r' || b == '\n' || b == '\t') {
    key->kind = Key::Kind::kText;
    key->text = " ";
  }
  return true;
}

bool KeyDecoder::Next(std::string_view in, bool final, Key* key) {
  using Kind = Key::Kind;
  *key = Key{};
  const auto b = static_cast<unsigned char>(in[0]);
  if (b == 0x1B) {
    after_cr_ = false;
    if (in.size() < 2) {
      key->size = 1;  // a lone Escape
      return final;
    }
    if (in[1] == '[') {
      // A control sequence: parameter and intermediate bytes, then one final byte.
      size_t end = 2;
      while (end < in.size() && static_cast<unsigned char>(in[end]) >= 0x20 &&
             static_cast<unsigned char>(in[end]) < 0x40) {
        ++end;
      }
      if (end == in.size()) {
        key->size = in.size();
        return final;
      }
      key->size = end + 1;
      const char last = in[end];
      const std::string_view params = in.substr(2, end - 2);
      const int number = params.empty() ? 0 : std::atoi(std::string(params).c_str());
      if (last == '~' && number == 200) {
        paste_ = Paste::kInside;
        return true;
      }
      if (last == '~' && number == 201) {
        if (paste_ != Paste::kNone) {
          paste_ = Paste::kTail;
        }
        return true;
      }
      if (paste_ == Paste::kInside) {
        key->size = 1;  // an escape inside a paste is a control byte, dropped
        return true;
      }
      if (last == '~') {
        key->kind = number == 1 || number == 7   ? Kind::kHome
                    : number == 4 || number == 8 ? Kind::kEnd
                    : number == 3                ? Kind::kDelete
                                                 : Kind::kIgnored;
      } else {
        key->kind = last == 'C'   ? Kind::kRight
                    : last == 'D' ? Kind::kLeft
                    : last == 'H' ? Kind::kHome
                    : last == 'F' ? Kind::kEnd
                                  : Kind::kIgnored;
      }
      return true;
    }
    if (paste_ == Paste::kInside) {
      key->size = 1;
      return true;
    }
    if (in[1] == 'O') {
      if (in.size() < 3) {
        key->size = in.size();
        return final;
      }
      key->size = 3;
      key->kind = in[2] == 'C'   ? Kind::kRight
                  : in[2] == 'D' ? Kind::kLeft
                  : in[2] == 'H' ? Kind::kHome
                  : in[2] == 'F' ? Kind::kEnd
                                 : Kind::kIgnored;
      return true;
    }
    // Escape followed by a key, as Alt sends it: nothing this editor does. The key may be a
    // character of several bytes, which go with it.
    const std::string_view rest = in.substr(1);
    if (!final && IsIncompleteRune(rest)) {
      key->size = in.size();
      return false;
    }
    key->size = rest[0] == 0x1B ? 1 : 1 + DecodeRune(rest).size;
    return true;
  }
  if (paste_ != Paste::kNone && (b < 0x20 || b == 0x7F)) {
    return PasteText(b, key);
  }
  after_cr_ = false;
  if (const size_t run = TextRun(in, final); run > 0) {
    key->kind = Kind::kText;
    key->size = run;
    key->text = in.substr(0, run);
    return true;
  }
  if (!final && IsIncompleteRune(in)) {
    return false;
  }
  // A control character; one from C1 takes two bytes.
  key->size = DecodeRune(in).size;
  if (paste_ != Paste::kNone) {
    return true;  // dropped
  }
  const char c = in[0];
  if (c != 0 && c == signal_keys_.interrupt) {
    key->kind = Kind::kInterrupt;
    return true;
  }
  if (c != 0 && c == signal_keys_.quit) {
    key->kind = Kind::kQuit;
    return true;
  }
  if (c != 0 && c == signal_keys_.suspend) {
    key->kind = Kind::kSuspend;
    return true;
  }
  switch (b) {
    case '\r':
    case '\n':
      key->kind = Kind::kEnter;
      break;
    case 0x01:
      key->kind = Kind::kHome;
      break;
    case 0x02:
      key->kind = Kind::kLeft;
      break;
    case 0x04:
      key->kind = Kind::kEndOfInput;
      break;
    case 0x05:
      key->kind = Kind::kEnd;
      break;
    case 0x06:
      key->kind = Kind::kRight;
      break;
    case 0x08:
    case 0x7F:
      key->kind = Kind::kBackspace;
      break;
    case 0x0B:
      key->kind = Kind::kKillToEnd;
      break;
    case 0x15:
      key->kind = Kind::kKillToStart;
      break;
    case 0x17:
      key->kind = Kind::kKillWord;
      break;
    default:
      break;
  }
  return true;
}

size_t LineBuffer::Previous(size_t pos) const {
  if (pos <= start_) {
    return start_;
  }
  return pos - DecodeLastRune(std::string_view(line_).substr(start_, pos - start_)).size;
}

size_t LineBuffer::Following(size_t pos) const {
  if (pos >= line_.size()) {
    return line_.size();
  }
  return pos + DecodeRune(std::string_view(line_).substr(pos)).size;
}

size_t LineBuffer::Erase(size_t from, size_t to) {
  if (from >= to) {
    return std::string::npos;
  }
  line_.erase(from, to - from);
  cursor_ = from;
  return std::min(from, DropJoinedControl(from));
}

// Malformed bytes that came apart can meet at an edit ("\xc2", then "\x85" once what stood between
// them is gone) and make a control character, which must not get into the answer any more than a
// typed one. Such a character is dropped; returns where, or npos.
size_t LineBuffer::DropJoinedControl(size_t join) {
  size_t changed = std::string::npos;
  size_t start = join > start_ + 3 ? join - 3 : start_;
  while (start < join) {
    const Rune r = DecodeRune(std::string_view(line_).substr(start));
    if (r.value == kInvalidRune || !IsControl(r.value) || start + r.size <= join) {
      ++start;
      continue;
    }
    line_.erase(start, r.size);
    if (cursor_ > start) {
      cursor_ = cursor_ >= start + r.size ? cursor_ - r.size : start;
    }
    // The bytes on either side now meet at `start`: look there again.
    changed = start;
    join = start;
    start = join > start_ + 3 ? join - 3 : start_;
  }
  return changed;
}

// Malformed bytes that meet can also make a whole character around the cursor; it then moves to
// that character's end, so it never stands inside one.
void LineBuffer::KeepCursorBetweenCharacters() {
  for (size_t start = cursor_ > start_ + 3 ? cursor_ - 3 : start_; start < cursor_; ++start) {
    const Rune r = DecodeRune(std::string_view(line_).substr(start));
    if (r.value != kInvalidRune && start + r.size > cursor_) {
      cursor_ = start + r.size;
      return;
    }
  }
}

size_t LineBuffer::Apply(const Key& key) {
  const size_t changed = Change(key);
  if (changed != std::string::npos) {
    KeepCursorBetweenCharacters();
  }
  return changed;
}

size_t LineBuffer::Change(const Key& key) {
  using Kind = Key::Kind;
  switch (key.kind) {
    case Kind::kText: {
      if (key.text.empty()) {
        return std::string::npos;
      }
      const size_t at = cursor_;
      line_.insert(at, key.text);
      cursor_ += key.text.size();
      const size_t after = DropJoinedControl(cursor_);
      return std::min({at, after, DropJoinedControl(at)});
    }
    case Kind::kBackspace:
      return Erase(Previous(cursor_), cursor_);
    case Kind::kDelete:
    case Kind::kEndOfInput:
      return Erase(cursor_, Following(cursor_));
    case Kind::kLeft:
      cursor_ = Previous(cursor_);
      return std::string::npos;
    case Kind::kRight:
      cursor_ = Following(cursor_);
      return std::string::npos;
    case Kind::kHome:
      cursor_ = start_;
      return std::string::npos;
    case Kind::kEnd:
      cursor_ = line_.size();
      return std::string::npos;
    case Kind::kKillToStart:
      return Erase(start_, cursor_);
    case Kind::kKillToEnd:
      return Erase(cursor_, line_.size());
    case Kind::kKillWord: {
      auto white_before = [this](size_t pos) {
        const Rune r = DecodeLastRune(std::string_view(line_).substr(start_, pos - start_));
        return r.value != kInvalidRune && IsWhiteSpace(r.value);
      };
      size_t from = cursor_;
      while (from > start_ && white_before(from)) {
        from = Previous(from);
      }
      while (from > start_ && !white_before(from)) {
        from = Previous(from);
      }
      return Erase(from, cursor_);
    }
    case Kind::kEnter:
    case Kind::kInterrupt:
    case Kind::kQuit:
    case Kind::kSuspend:
    case Kind::kIgnored:
      break;
  }
  return std::string::npos;
}

size_t Layout::RowOf(size_t offset) const {
  return static_cast<size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                             starts_.begin()) -
         1;
}

void Layout::Update(std::string_view text, size_t from) {
  // Malformed bytes just before an edit may now begin a character that reaches into it, and the
  // edit can let the first character of a row fit into the row before: start a row earlier.
  from = std::min(from, text.size());
  size_t row = RowOf(from >= 3 ? from - 3 : 0);
  if (row > 0) {
    --row;
  }
  starts_.resize(row + 1);
  size_t pos = starts_[row];
  size_t col = 0;
  while (pos < text.size()) {
    const Rune r = DecodeRune(text.substr(pos));
    const auto width = static_cast<size_t>(DisplayWidth(r.value));
    if (width > 0 && col > 0 && col + width > columns_) {
      ++row;
      col = 0;
      starts_.push_back(pos);
    }
    col += width;
    pos += r.size;
  }
  ends_full_ = col >= columns_;
  end_ = ends_full_ ? Cell{row + 1, 0} : Cell{row, col};
}

Cell Layout::CellOf(std::string_view text, size_t offset) const {
  if (offset >= text.size()) {
    return end_;
  }
  const size_t row = RowOf(offset);
  size_t col = 0;
  for (size_t pos = starts_[row]; pos < offset;) {
    const Rune r = DecodeRune(text.substr(pos));
    col += static_cast<size_t>(DisplayWidth(r.value));
    pos += r.size;
  }
  return col >= columns_ ? Cell{row + 1, 0} : Cell{row, col};
}

bool UseLineEditor() {
  const char* term = getenv("TERM");
  return isatty(0) == 1 && isatty(1) == 1 && (term == nullptr || strcmp(term, "dumb") != 0);
}

// The terminal the editor works on: raw mode, with the terminal's signal keys read as keys, so that
// the editor restores the terminal before anything is stopped or ended by them; bracketed paste;
// and where the program stands (foreground, background, or the terminal gone). SIGTTOU is blocked
// while it is used, so no step here is stopped half-way when the program is in the background.
class RawTerminal {
 public:
  enum class Place { kForeground, kBackground, kGone };

  RawTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
    saved_ok_ = tcgetattr(in_fd_, &saved_) == 0;
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal() { Leave(); }

  Place Where() const {
    const pid_t foreground = tcgetpgrp(in_fd_);
    if (foreground < 0) {
      // Not the controlling terminal: no job control, so always the program's own.
      return errno == ENOTTY ? Place::kForeground : Place::kGone;
    }
    return foreground == getpgrp() ? Place::kForeground : Place::kBackground;
  }

  /// The keys that send the terminal's signals when it is not in raw mode.
  SignalKeys signal_keys() const {
    if (!saved_ok_ || (saved_.c_lflag & ISIG) == 0) {
      return SignalKeys{0, 0, 0};
    }
    return SignalKeys{static_cast<char>(saved_.c_cc[VINTR]), static_cast<char>(saved_.c_cc[VQUIT]),
                      static_cast<char>(saved_.c_cc[VSUSP])};
  }

  /// False when the terminal's modes cannot be read, so raw mode cannot be set.
  bool usable() const { return saved_ok_; }

  bool Enter() {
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

  /// Writes `text` as the terminal shows it outside raw mode: a line feed also returns the
  /// carriage.
  void WriteText(std::string_view text) const {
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

  /// True while the program is in the foreground and the terminal is still in its raw mode: no
  /// one else has had it since.
  bool Untouched() const {
    termios now = {};
    return raw_ && Where() == Place::kForeground && tcgetattr(in_fd_, &now) == 0 &&
           now.c_iflag == raw_modes_.c_iflag && now.c_oflag == raw_modes_.c_oflag &&
           now.c_lflag == raw_modes_.c_lflag &&
           std::equal(std::begin(now.c_cc), std::end(now.c_cc), std::begin(raw_modes_.c_cc));
  }

  /// Gives the terminal back as it was; where another process group has taken it meanwhile (the
  /// shell, after a stop), its modes are that group's business and stay.
  void Leave() {
    if (raw_) {
      raw_ = false;
      if (Where() == Place::kForeground) {
        WriteAll(out_fd_, "\x1b[?2004l");
        tcsetattr(in_fd_, TCSANOW, &saved_);
      }
    }
  }

 private:
  int in_fd_;
  int out_fd_;
  termios saved_ = {};
  termios raw_modes_ = {};
  bool saved_ok_ = false;
  bool raw_ = false;
};

namespace {

size_t TerminalColumns(int fd) {
  winsize size = {};
  if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
    return size.ws_col;
  }
  return 80;
}

// What the terminal shows of the prompt and answer, and where its cursor is; the only part that
// writes escape sequences.
class Screen {
 public:
  Screen(int fd, size_t columns) : fd_(fd), layout_(columns) {}

  /// Shows the prompt, as its bytes are, from the start of the current row.
  void Start(const LineBuffer& buffer) {
    layout_.Update(buffer.line(), 0);
    cursor_ = {};
    std::string out;
    WriteRest(buffer, 0, &out);
    WriteAll(fd_, out);
  }

  /// Draws everything again from the start of the current row, which is where the prompt begins.
  void DrawAll(const LineBuffer& buffer) {
    layout_.Update(buffer.line(), 0);
    cursor_ = {};
    DrawFrom(buffer, 0, "\r");
  }

  /// Shows what changed since the last call: the text from the row before `changed`, or, when
  /// only the cursor moved (`changed` is npos), the cursor.
  void Refresh(const LineBuffer& buffer, size_t changed) {
    if (changed != std::string::npos) {
      layout_.Update(buffer.line(), changed);
      const size_t row = layout_.RowOf(std::min(changed, buffer.line().size()));
      DrawFrom(buffer, row > 0 ? row - 1 : 0);
      return;
    }
    std::string out;
    MoveTo(layout_.CellOf(buffer.line(), buffer.cursor()), &out);
    if (!out.empty()) {
      WriteAll(fd_, out);
    }
  }

  /// Draws everything again for a terminal now `columns` wide. A terminal that rewraps its lines
  /// keeps the cursor on the same character, so it now stands where the new layout puts it; after
  /// a full last row it stands on the line of its own that follows the text.
  void Resize(const LineBuffer& buffer, size_t columns) {
    const bool below_full_end = layout_.ends_full() && cursor_ == layout_.end();
    layout_ = Layout(columns);
    layout_.Update(buffer.line(), 0);
    cursor_ = !below_full_end       ? layout_.CellOf(buffer.line(), buffer.cursor())
              : layout_.ends_full() ? layout_.end()
                                    : Cell{layout_.end().row + 1, 0};
    DrawFrom(buffer, 0);
  }

  /// Ends the answer's last row as the terminal's own echo of Enter would.
  void Finish() {
    std::string out;
    MoveTo(layout_.end(), &out);
    // A full last row has already moved the cursor to the start of the next one.
    if (!layout_.ends_full()) {
      out += "\r\n";
    }
    WriteAll(fd_, out);
    cursor_ = {layout_.end().row + 1, 0};
  }

 private:
  // Draws the text from `row` on over what the screen shows there, after `out`.
  void DrawFrom(const LineBuffer& buffer, size_t row, std::string out = {}) {
    MoveTo({row, 0}, &out);
    out += "\x1b[J";
    WriteRest(buffer, row, &out);
    WriteAll(fd_, out);
  }

  // Writes the text from `row` on, from the start of that row, and puts the cursor in place.
  void WriteRest(const LineBuffer& buffer, size_t row, std::string* out) {
    out->append(std::string_view(buffer.line()).substr(layout_.RowStart(row)));
    cursor_ = layout_.end();
    if (layout_.ends_full()) {
      // The terminal holds the cursor on the full row's last column until the next character;
      // the layout has it at the start of the next row, where Enter's echo would put it too.
      *out += "\r\n";
    }
    MoveTo(layout_.CellOf(buffer.line(), buffer.cursor()), out);
  }

  void MoveTo(Cell target, std::string* out) {
    if (target.row < cursor_.row) {
      *out += "\x1b[" + std::to_string(cursor_.row - target.row) + "A";
    } else if (target.row > cursor_.row) {
      *out += "\x1b[" + std::to_string(target.row - cursor_.row) + "B";
    }
    if (target.col != cursor_.col) {
      *out += '\r';
      if (target.col > 0) {
        *out += "\x1b[" + std::to_string(target.col) + "C";
      }
    }
    cursor_ = target;
  }

  int fd_;
  Layout layout_;
  Cell cursor_;  // where the terminal's cursor is
};

}  // namespace

TerminalDialogue::TerminalDialogue(int in_fd, int out_fd)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      signals_({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH, SIGCONT},
               /*keep_ignored=*/true),
      no_stop_on_output_(SIGTTOU),
      terminal_(std::make_unique<RawTerminal>(in_fd, out_fd)) {}

TerminalDialogue::~TerminalDialogue() { Release(); }

int TerminalDialogue::Release() {
  terminal_->Leave();
  signals_.LetIn();
  const unsigned late = signals_.Take();
  for (int sig : kEndingSignals) {
    if ((late & (1u << sig)) != 0) {
      return sig;
    }
  }
  return 0;
}

EditEnd TerminalDialogue::Read(std::string_view lead, std::string_view prompt,
                               std::string* pending, std::string* answer, int* detail) {
  SignalScope& signals = signals_;
  RawTerminal& terminal = *terminal_;
  const int out_fd = out_fd_;
  const int in_fd = in_fd_;
  LineBuffer buffer(prompt);
  KeyDecoder decoder(terminal.signal_keys());
  Screen screen(out_fd, TerminalColumns(out_fd));
  bool shown = false;       // the lead and the prompt have been written once
  bool active = false;      // in the foreground, in raw mode, with the question drawn
  bool finished = true;     // the cursor stands below what was drawn, on a fresh row
  bool final = false;       // the terminal fell quiet: take a key's beginning as it is
  bool retry_soon = false;  // in the background where stopping is not possible: look again soon

  // Every way out: the answer's rows ended as Enter's echo would end them, and a signal that came
  // meanwhile taking the place of what would have been returned. Raw mode stays for the next
  // question; Release ends it.
  auto end_with = [&](EditEnd end, int signal_to_group = 0) {
    if (active) {
      screen.Finish();
    }
    if (signal_to_group != 0) {
      // What the terminal itself would have done for the key, once it is restored: the whole
      // group gets the signal.
      terminal.Leave();
      kill(0, signal_to_group);
      *detail = signal_to_group;
    }
    signals.LetIn();
    const unsigned late = signals.Take();
    for (int sig : kEndingSignals) {
      if (end != EditEnd::kSignal && (late & (1u << sig)) != 0) {
        end = EditEnd::kSignal;
        *detail = sig;
      }
    }
    answer->assign(buffer.answer());
    return end;
  };
  auto suspend = [&] {
    if (IsIgnored(SIGTSTP)) {
      return;  // started without job control: nothing to stop for
    }
    if (active) {
      screen.Finish();
      terminal.Leave();
      active = false;
      finished = true;
    }
    signals.StopGroup(SIGTSTP);
  };

  for (;;) {
    const unsigned arrived = signals.Take();
    for (int sig : kEndingSignals) {
      if ((arrived & (1u << sig)) != 0) {
        *detail = sig;
        return end_with(EditEnd::kSignal);
      }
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
      screen.Resize(buffer, TerminalColumns(out_fd));
    }

    retry_soon = false;
    if (!active) {
      switch (terminal.Where()) {
        case RawTerminal::Place::kGone:
          return end_with(EditEnd::kHangUp);
        case RawTerminal::Place::kBackground:
          // As a read from the background would: the group stops until it is brought back.
          retry_soon = !signals.StopGroup(SIGTTIN);
          break;
        case RawTerminal::Place::kForeground:
          if (!shown) {
            if (!terminal.usable()) {
              return EditEnd::kUnavailable;
            }
            terminal.WriteText(lead);
          }
          if (!terminal.Enter()) {
            *detail = errno;
            return end_with(EditEnd::kReadError);
          }
          if (!finished) {
            screen.Finish();
          }
          screen = Screen(out_fd, TerminalColumns(out_fd));
          if (!shown) {
            screen.Start(buffer);
            shown = true;
          } else {
            screen.DrawAll(buffer);
          }
          active = true;
          finished = false;
          retry_soon = false;
          break;
      }
    }

    if (active) {
      size_t used = 0;
      size_t changed = std::string::npos;
      std::optional<EditEnd> end;
      int signal_to_group = 0;
      Key key;
      while (!end && used < pending->size() &&
             decoder.Next(std::string_view(*pending).substr(used), final, &key)) {
        used += key.size;
        switch (key.kind) {
          case Key::Kind::kEnter:
            end = EditEnd::kEnter;
            break;
          case Key::Kind::kEndOfInput:
            if (buffer.answer().empty()) {
              end = EditEnd::kEndOfInput;
            } else {
              changed = std::min(changed, buffer.Apply(key));
            }
            break;
          case Key::Kind::kInterrupt:
          case Key::Kind::kQuit: {
            const int sig = key.kind == Key::Kind::kInterrupt ? SIGINT : SIGQUIT;
            if (!IsIgnored(sig)) {
              end = EditEnd::kSignal;
              signal_to_group = sig;
            }
            break;
          }
          case Key::Kind::kSuspend:
            if (!IsIgnored(SIGTSTP)) {
              // The keys after it are read once the program is continued.
              screen.Refresh(buffer, changed);
              changed = std::string::npos;
              pending->erase(0, used);
              used = 0;
              suspend();
            }
            break;
          default:
            changed = std::min(changed, buffer.Apply(key));
            break;
        }
        if (!active) {
          break;
        }
      }
      pending->erase(0, used);
      final = false;
      if (active) {
        screen.Refresh(buffer, changed);
      }
      if (end) {
        return end_with(*end, signal_to_group);
      }
      if (!active) {
        continue;
      }
    }

    // Waiting: for a key, for the rest of one, or for the end of a paste's burst; in the
    // background only for a signal, or, where the program could not stop, for a moment.
    pollfd in = {in_fd, POLLIN, 0};
    int limit_ms = 0;
    if (!active) {
      limit_ms = retry_soon ? 200 : 0;
    } else if (!pending->empty()) {
      limit_ms = KeyDecoder::kKeyWait;
    } else {
      limit_ms = decoder.QuietLimit();
    }
    if (!active && limit_ms == 0) {
      continue;  // continued: look at where the program now stands
    }
    const timespec limit = {limit_ms / 1000, (limit_ms % 1000) * 1'000'000L};
    const int ready =
        ppoll(&in, active ? 1 : 0, limit_ms > 0 ? &limit : nullptr, signals.WaitMask());
    if (ready < 0 && errno != EINTR) {
      *detail = errno;
      return end_with(EditEnd::kReadError);
    }
    if (ready < 0 || !active) {
      continue;
    }
    if (ready == 0) {
      final = true;
      if (pending->empty()) {
        decoder.Pause();
      }
      continue;
    }
    char chunk[4096];
    const ssize_t n = read(in_fd, chunk, sizeof chunk);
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
      *detail = errno;
      return end_with(EditEnd::kReadError);
    }
  }
}
