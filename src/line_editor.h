// The line editor for answers typed at a terminal: what is on the screen is what is answered. It
// reads keys in raw mode, edits the answer at a cursor and draws it, Chinese and other wide or
// zero-width characters included, over as many rows as it takes.
//
// Three plain parts, each testable alone: KeyDecoder turns the terminal's bytes into keys,
// LineBuffer edits the text, Layout says where each character falls on the screen.
// TerminalDialogue puts them to work on a real terminal.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "signals.h"

/// One key, decoded from what the terminal sent.
struct Key {
  enum class Kind {
    kText,         // `text` goes in at the cursor
    kEnter,        // the answer is done
    kEndOfInput,   // Ctrl-D: the end of input on an empty answer, Delete otherwise
    kBackspace,    // ^? and ^H
    kDelete,       // the character under the cursor
    kLeft,         // also Ctrl-B
    kRight,        // also Ctrl-F
    kHome,         // also Ctrl-A
    kEnd,          // also Ctrl-E
    kKillToStart,  // Ctrl-U
    kKillToEnd,    // Ctrl-K
    kKillWord,     // Ctrl-W: the word before the cursor
    kInterrupt,    // the terminal's interrupt key (Ctrl-C)
    kQuit,         // its quit key (Ctrl-\)
    kSuspend,      // its suspend key (Ctrl-Z)
    kIgnored,      // every other control key and escape sequence
  };
  Kind kind = Kind::kIgnored;
  size_t size = 0;        // bytes of the input taken
  std::string_view text;  // for kText: no control character is ever in it
};

/// The bytes the terminal's own signal keys send (its VINTR, VQUIT and VSUSP); 0 for none.
struct SignalKeys {
  char interrupt = 0x03;
  char quit = 0x1C;
  char suspend = 0x1A;
};

/// Turns a terminal's bytes into keys. A bracketed paste (ESC [200~ ... ESC [201~) is text
/// whatever it holds: each line break in it (CR, LF or CRLF) and each tab becomes one space and
/// other control bytes are dropped, so a paste never ends an answer. Line breaks that come right
/// after its end marker, before the terminal falls quiet, still belong to it: a pasted end marker
/// cannot make the rest of a paste answer the next questions.
class KeyDecoder {
 public:
  KeyDecoder() = default;
  explicit KeyDecoder(SignalKeys signal_keys) : signal_keys_(signal_keys) {}

  /// Decodes the key at the start of `in`. False when `in` holds only the beginning of a key that
  /// more bytes may complete; with `final` set, that beginning is taken for what it is. REQUIRES:
  /// !in.empty(). The key's text refers to `in`.
  bool Next(std::string_view in, bool final, Key* key);

  /// The terminal has been quiet for as long as QuietLimit allows: a paste whose end marker never
  /// came, or the tail of one that ended, is over.
  void Pause() { paste_ = Paste::kNone; }

  /// How long the terminal may stay quiet before Pause, in milliseconds, when no bytes are
  /// pending; 0 when there is no limit.
  int QuietLimit() const;

  /// The longest wait for the rest of a key or of a paste: bytes a slow link spreads out over up
  /// to this long still make one key.
  static constexpr int kKeyWait = 1000;
  /// Bytes that come less than this long after the one before them are of one burst.
  static constexpr int kBurstGap = 100;

 private:
  enum class Paste { kNone, kInside, kTail };
  bool PasteText(unsigned char b, Key* key);

  SignalKeys signal_keys_;
  Paste paste_ = Paste::kNone;
  bool after_cr_ = false;  // in a paste, a CR was just turned into a space; an LF now belongs to it
};

/// A prompt and the answer after it, with a cursor that stays in the answer, on a character
/// boundary.
class LineBuffer {
 public:
  explicit LineBuffer(std::string_view prompt)
      : line_(prompt), start_(prompt.size()), cursor_(start_) {}

  /// Applies an editing key (not kEnter). Returns the lowest offset of line() whose byte
  /// changed, or npos when the text stayed the same.
  size_t Apply(const Key& key);

  const std::string& line() const { return line_; }  // the prompt, then the answer
  std::string_view answer() const { return std::string_view(line_).substr(start_); }
  size_t answer_start() const { return start_; }
  size_t cursor() const { return cursor_; }  // an offset in line()

 private:
  size_t Change(const Key& key);
  size_t Previous(size_t pos) const;  // the character boundary before pos, not into the prompt
  size_t Following(size_t pos) const;
  size_t Erase(size_t from, size_t to);
  size_t DropJoinedControl(size_t join);
  void KeepCursorBetweenCharacters();

  std::string line_;
  size_t start_;
  size_t cursor_;
};

/// A row and column on the screen, counted from the row where the prompt begins.
struct Cell {
  size_t row = 0;
  size_t col = 0;
  bool operator==(const Cell&) const = default;
};

/// Where the characters of a text fall on a terminal `columns` wide, the way the terminal wraps
/// them: a character that does not fit in what is left of a row goes to the next one, a zero-width
/// one stays with the character before it. Relaying out after an edit starts at the row before
/// the edit, so an edit at the end of a long text costs a row or two.
class Layout {
 public:
  explicit Layout(size_t columns) : columns_(columns == 0 ? 1 : columns), starts_{0} {}

  /// Lays `text` out again from the row before the one holding `from`; rows before it stay.
  void Update(std::string_view text, size_t from);

  /// The cell of the character at `offset`, or, for the text's end, the cell after the last
  /// character. A full row's end is the next row's start.
  Cell CellOf(std::string_view text, size_t offset) const;
  size_t RowOf(size_t offset) const;
  size_t RowStart(size_t row) const { return starts_[row]; }
  size_t columns() const { return columns_; }
  /// The cell after the last character, and whether the last row is exactly full (a terminal then
  /// holds the cursor at its last column until the next character).
  Cell end() const { return end_; }
  bool ends_full() const { return ends_full_; }

 private:
  size_t columns_;
  std::vector<size_t> starts_;  // the offset of the first character on each row
  Cell end_;
  bool ends_full_ = false;
};

/// True when answers should be read with the line editor: standard input and standard output are
/// both terminals and TERM is not "dumb".
bool UseLineEditor();

/// How reading an answer with the line editor ended.
enum class EditEnd {
  kEnter,        // the answer is complete
  kEndOfInput,   // Ctrl-D on an empty answer
  kHangUp,       // the terminal is gone: nothing read is an answer
  kSignal,       // an ending signal came (or its key was pressed); *detail is its number
  kReadError,    // reading the terminal failed; *detail is the error number
  kUnavailable,  // the terminal's modes cannot be read, so no raw mode; nothing was shown or read
};

class RawTerminal;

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
  EditEnd Read(std::string_view lead, std::string_view prompt, std::string* pending,
               std::string* answer, int* detail);

  /// Gives the terminal back as it was found. Returns an ending signal that came since the last
  /// answer, or 0.
  int Release();

 private:
  int in_fd_;
  int out_fd_;
  SignalScope signals_;
  SignalBlock no_stop_on_output_;
  std::unique_ptr<RawTerminal> terminal_;
};
