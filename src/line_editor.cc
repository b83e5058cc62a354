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

#include "process.h"
#include "text.h"

namespace {

struct Range {
  char32_t lo;
  char32_t hi;
};

#include "width_table.inc"

bool InTable(const Range* begin, const Range* end, char32_t r) {
  const Range* it =
      std::upper_bound(begin, end, r, [](char32_t v, const Range& range) { return v < range.lo; });
  return it != begin && r <= std::prev(it)->hi;
}

// C0 and C1 control characters and DEL: none of them is ever part of an answer typed here.
bool IsControl(char32_t r) { return r < 0x20 || (r >= 0x7F && r <= 0x9F); }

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

int DisplayWidth(char32_t r) {
  if (r < 0x300 || r == kInvalidRune) {
    return 1;  // the common case: no wide or zero-width character comes before U+0300
  }
  if (InTable(std::begin(kZeroWidth), std::end(kZeroWidth), r)) {
    return 0;
  }
  return InTable(std::begin(kWide), std::end(kWide), r) ? 2 : 1;
}

bool KeyDecoder::Next(std::string_view in, bool final, Key* key) {
  using Kind = Key::Kind;
  *key = Key{};
  const auto b = static_cast<unsigned char>(in[0]);
  if (b == 0x1B) {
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
        paste_ = true;
        after_cr_ = false;
        return true;
      }
      if (last == '~' && number == 201) {
        paste_ = false;
        return true;
      }
      if (paste_) {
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
    if (paste_) {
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
  if (paste_) {
    if (b == '\r' || b == '\n') {
      key->size = 1;
      if (b == '\n' && after_cr_) {
        after_cr_ = false;  // the second half of a CRLF
        return true;
      }
      after_cr_ = b == '\r';
      key->kind = Kind::kText;
      key->text = " ";
      return true;
    }
    after_cr_ = false;
  }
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
  if (paste_) {
    return true;  // dropped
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

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEditorSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH};

// The handler's whole state: the signals that came, one bit each, for the editing loop to act on.
volatile sig_atomic_t arrived_signals = 0;

void NoteSignal(int sig) { arrived_signals = arrived_signals | (1 << sig); }

// While an answer is edited, the signals above are caught and blocked except inside the wait for
// a key, so the loop always sees one that came.
class EditorSignals {
 public:
  EditorSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEditorSignals) {
      sigaddset(&set, sig);
    }
    sigprocmask(SIG_BLOCK, &set, &old_mask_);
    wait_mask_ = old_mask_;
    arrived_signals = 0;
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    action.sa_mask = set;
    for (size_t i = 0; i < std::size(kEditorSignals); ++i) {
      sigdelset(&wait_mask_, kEditorSignals[i]);
      sigaction(kEditorSignals[i], nullptr, &old_actions_[i]);
      // What the program was started with ignored (Ctrl-C under nohup, Ctrl-Z without job
      // control) stays ignored.
      if (old_actions_[i].sa_handler != SIG_IGN) {
        sigaction(kEditorSignals[i], &action, nullptr);
      }
    }
  }
  EditorSignals(const EditorSignals&) = delete;
  EditorSignals& operator=(const EditorSignals&) = delete;
  ~EditorSignals() {
    for (size_t i = 0; i < std::size(kEditorSignals); ++i) {
      sigaction(kEditorSignals[i], &old_actions_[i], nullptr);
    }
    sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
  }

  const sigset_t* WaitMask() const { return &wait_mask_; }

  /// The signals that came since the last call, one bit each.
  int Take() {
    const int arrived = arrived_signals;
    arrived_signals = 0;
    return arrived;
  }

  /// Stops the program as Ctrl-Z would have, and returns once it is continued.
  void Stop() {
    struct sigaction ours;
    sigaction(SIGTSTP, nullptr, &ours);
    RaiseWithDefaultAction(SIGTSTP);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    sigaction(SIGTSTP, &ours, nullptr);
  }

 private:
  sigset_t old_mask_ = {};
  sigset_t wait_mask_ = {};
  struct sigaction old_actions_[std::size(kEditorSignals)] = {};
};

// Raw mode, with the terminal's own signal keys kept (Ctrl-C, Ctrl-\, Ctrl-Z), and bracketed
// paste; the saved modes come back when it goes out of scope.
class RawTerminal {
 public:
  RawTerminal(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
    saved_ok_ = tcgetattr(in_fd_, &saved_) == 0;
  }
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;
  ~RawTerminal() { Leave(); }

  bool Enter() {
    if (!saved_ok_) {
      return false;
    }
    termios raw = saved_;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK | PARMRK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the editor writes its own "\r\n"
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(in_fd_, TCSANOW, &raw) != 0) {
      return false;
    }
    WriteAll(out_fd_, "\x1b[?2004h");
    raw_ = true;
    return true;
  }

  void Leave() {
    if (raw_) {
      WriteAll(out_fd_, "\x1b[?2004l");
      tcsetattr(in_fd_, TCSANOW, &saved_);
      raw_ = false;
    }
  }

 private:
  int in_fd_;
  int out_fd_;
  termios saved_ = {};
  bool saved_ok_ = false;
  bool raw_ = false;
};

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

EditEnd EditLine(int in_fd, int out_fd, std::string_view prompt, std::string* pending,
                 std::string* answer, int* error) {
  EditorSignals signals;
  RawTerminal raw(in_fd, out_fd);
  if (!raw.Enter()) {
    return EditEnd::kUnavailable;
  }
  LineBuffer buffer(prompt);
  Screen screen(out_fd, TerminalColumns(out_fd));
  screen.Start(buffer);
  KeyDecoder decoder;
  bool final = false;
  auto done = [&](EditEnd end) {
    screen.Finish();
    answer->assign(buffer.answer());
    return end;
  };
  for (;;) {
    size_t used = 0;
    size_t changed = std::string::npos;
    std::optional<EditEnd> end;
    Key key;
    while (used < pending->size() &&
           decoder.Next(std::string_view(*pending).substr(used), final, &key)) {
      used += key.size;
      if (key.kind == Key::Kind::kEnter) {
        end = EditEnd::kEnter;
        break;
      }
      if (key.kind == Key::Kind::kEndOfInput && buffer.answer().empty()) {
        end = EditEnd::kEndOfInput;
        break;
      }
      changed = std::min(changed, buffer.Apply(key));
    }
    pending->erase(0, used);
    final = false;
    screen.Refresh(buffer, changed);
    if (end) {
      return done(*end);
    }
    const int arrived = signals.Take();
    for (int sig : kEndingSignals) {
      if ((arrived & (1 << sig)) != 0) {
        screen.Finish();
        raw.Leave();
        EndBySignal(sig);
      }
    }
    if ((arrived & (1 << SIGTSTP)) != 0) {
      screen.Finish();
      raw.Leave();
      signals.Stop();
      // Continued: the shell has had the terminal; draw the question again where it left off.
      if (!raw.Enter()) {
        answer->assign(buffer.answer());
        return EditEnd::kEndOfInput;
      }
      screen = Screen(out_fd, TerminalColumns(out_fd));
      screen.DrawAll(buffer);
    }
    if ((arrived & (1 << SIGWINCH)) != 0) {
      screen.Resize(buffer, TerminalColumns(out_fd));
    }
    if (arrived != 0) {
      continue;
    }
    pollfd in = {in_fd, POLLIN, 0};
    // A key's beginning alone (a lone Escape, say) is taken as it is if nothing follows soon.
    const timespec soon = {0, 50'000'000};
    const int ready = ppoll(&in, 1, pending->empty() ? nullptr : &soon, signals.WaitMask());
    if (ready < 0 && errno != EINTR) {
      *error = errno;
      return done(EditEnd::kReadError);
    }
    if (ready == 0) {
      final = true;
      continue;
    }
    if (ready < 0) {
      continue;
    }
    char chunk[4096];
    const ssize_t n = read(in_fd, chunk, sizeof chunk);
    if (n > 0) {
      pending->append(chunk, static_cast<size_t>(n));
    } else if (n == 0) {
      return done(EditEnd::kEndOfInput);
    } else if (errno != EINTR && errno != EAGAIN) {
      *error = errno;
      return done(EditEnd::kReadError);
    }
  }
}
