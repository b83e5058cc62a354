// Keys: what a terminal's bytes mean to the line editor. A pure decoder, fed bytes as they come.
#pragma once

#include <cstddef>
#include <string_view>

#include "outside_text.h"

/// One key, decoded from what the terminal sent.
struct Key {
  enum class Kind {
    kText,              // `text` goes in at the cursor
    kEnter,             // the answer is done
    kEndOfInput,        // Ctrl-D: the end of input on an empty answer, Delete otherwise
    kBackspace,         // ^? and ^H
    kDelete,            // the character under the cursor
    kLeft,              // also Ctrl-B
    kRight,             // also Ctrl-F
    kHome,              // also Ctrl-A
    kEnd,               // also Ctrl-E
    kKillToStart,       // Ctrl-U
    kKillToEnd,         // Ctrl-K
    kKillWord,          // Ctrl-W: back to white space before the cursor
    kWordLeft,          // Alt-B, Ctrl-Left, Alt-Left: to the start of the word before the cursor
    kWordRight,         // Alt-F, Ctrl-Right, Alt-Right: to the end of the word after it
    kKillWordLeft,      // Alt-Backspace: from the start of the word before the cursor
    kKillWordRight,     // Alt-D: to the end of the word after the cursor
    kYank,              // Ctrl-Y: the text last removed, back at the cursor
    kYankPop,           // Alt-Y after a yank: an earlier removed text in its place
    kUndo,              // Ctrl-_ (Ctrl-/): the last edit undone
    kTranspose,         // Ctrl-T: the two characters before (or around) the cursor swapped
    kUpcaseWord,        // Alt-U: the word at or after the cursor in upper case, the cursor past it
    kDowncaseWord,      // Alt-L: in lower case
    kCapitalizeWord,    // Alt-C: its first letter upper case, the rest lower
    kTransposeWords,    // Alt-T: the word before the cursor moved past the word after it
    kUp,                // Up: the answer before, among those offered
    kDown,              // Down: the answer after
    kTab,               // Tab: the answer completed from those offered
    kClearScreen,       // Ctrl-L: the screen cleared, the question drawn at its top
    kInterrupt,         // the terminal's interrupt key (Ctrl-C)
    kQuit,              // its quit key (Ctrl-\)
    kSuspend,           // its suspend key (Ctrl-Z)
    kCursorReport,      // the terminal's answer to a question for its cursor's place: never text
    kDeviceAttributes,  // its answer to "what are you" (ESC [ ? ... c): never text
    kModeReport,        // its answer about a mode (ESC [ ? mode ; state $ y): never text
    kTerminalVersion,   // its answer to "which terminal" (ESC [ > kind ; version ; ... c)
    kIgnored,           // every other control key and escape sequence
  };
  Kind kind = Kind::kIgnored;
  size_t size = 0;        // bytes of the input taken
  std::string_view text;  // for kText: no control character is ever in it
  bool pasted = false;    // decoded inside a paste
  /// For the terminal's answers, what it said, each in its own terms.
  struct Reply {
    size_t row = 0;  // kCursorReport: the cursor's row and column, counted from 1
    size_t column = 0;
    size_t mode = 0;  // kModeReport: the mode asked about and its state (DECRQM's 0 to 4)
    size_t state = 0;
    size_t kind = 0;  // kTerminalVersion: the terminal's kind and version (DA2)
    size_t version = 0;
  } reply;
};

/// The bytes the terminal's own signal keys send (its VINTR, VQUIT and VSUSP); 0 for none.
struct SignalKeys {
  char interrupt = 0x03;
  char quit = 0x1C;
  char suspend = 0x1A;
};

/// Turns a terminal's bytes into keys. A bracketed paste (ESC [200~ ... ESC [201~) is outside text
/// whatever it holds, read through OutsideText: each line break in it and each tab becomes one
/// space, controls and whole escape sequences are dropped, so a paste never ends an answer nor
/// brings in what could not be typed. Enter in any form (CR, LF, CSI 13 u, CSI 27 ; m ; 13 ~,
/// SS3 M) that comes right after its end marker, in the same burst (kPasteTailGap), still belongs
/// to it, as a space: a pasted end marker cannot make the rest of a paste answer the next
/// questions; every other key of that burst is a key. A report of the cursor's place
/// (ESC [ row ; column R) and the terminal's other answers are taken out wherever they come, in a
/// paste too.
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
  /// Bytes that come less than this long after the one before them, from a paste's end marker
  /// on, still belong to the paste: a terminal sends what was pasted after a marker that the
  /// paste itself held within a few milliseconds (5 ms at most, seen at tmux with a 256 KiB
  /// paste on a loaded machine), a person's keys come further apart.
  static constexpr int kPasteTailGap = 20;

 private:
  enum class Paste { kNone, kInside, kTail };
  bool Escape(std::string_view in, bool final, Key* key);
  bool Csi(std::string_view in, bool final, Key* key);
  // The piece of a paste at the start of `in`, through the door for outside text.
  bool Pasted(std::string_view in, bool final, Key* key);
  /// A control character typed outside a paste: a signal key, an editing key, or nothing.
  Key::Kind ControlKind(char c) const;
  Key::Kind CodeKey(int code, int modifier) const;

  SignalKeys signal_keys_;
  Paste paste_ = Paste::kNone;
  OutsideText pasted_;  // what a paste holds, and the line breaks of the burst after it
};
