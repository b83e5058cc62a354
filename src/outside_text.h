// Text that did not come from the keyboard (a repository's history, a paste) as answer text: the
// one door it goes through, with the rules typed text has, so that nothing a user could not type
// reaches an answer, the screen or the commit. A cloned repository's messages were written by
// someone else; a paste may hold what a web page hid in it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// Reads outside text piece by piece, as it comes (a paste arrives in many reads):
/// - characters are kept as they are, UTF-8;
/// - a line break (CR, LF, CR LF, VT, FF, NEL, U+2028, U+2029) or a tab is one space;
/// - a malformed byte is U+FFFD, the replacement character;
/// - every other control (C0, C1, DEL) is dropped, and so is an escape sequence whole, with its
///   payload and terminator: CSI, OSC, DCS, SOS, PM and APC, in their ESC and their C1 forms, and
///   any other ESC sequence;
/// - the bidi embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069) and every other
///   character that is a cluster of its own yet never drawn (the zero-width space, the word
///   joiner, the byte-order mark, the soft hyphen, the bidi marks) are dropped, so that two texts
///   that look the same are the same. Joiners inside a cluster (the ZWJ of an emoji sequence, the
///   ZWNJ of Persian) are part of what is drawn and stay.
class OutsideText {
 public:
  struct Piece {
    enum class Kind {
      kText,         // the first `size` bytes, as they are
      kSpace,        // one space
      kReplacement,  // U+FFFD
      kNothing,      // nothing
    };
    Kind kind = Kind::kNothing;
    size_t size = 0;  // bytes of the input taken
  };

  /// The replacement character's UTF-8 bytes.
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

  /// Reads the piece at the start of `in`. False when `in` holds only the beginning of a character
  /// or of an escape that more bytes may complete; with `final`, that beginning is taken for what
  /// it is. REQUIRES: !in.empty().
  bool Next(std::string_view in, bool final, Piece* piece);

  /// Appends what `piece`, read from the start of `in`, brings to `out`.
  static void Append(std::string_view in, const Piece& piece, std::string* out);

  /// The text ends, or the caller took an escape of its own from it (a paste's end marker): an
  /// escape sequence or a line break that was under way is over.
  void Reset() { state_ = State::kText; }

 private:
  enum class State {
    kText,
    kAfterCr,  // a CR was one space: an LF right after it belongs to it
    kEscape,   // ESC and intermediate bytes: up to a final byte
    kCsi,      // a control sequence: parameters and intermediates, up to a final byte
    kString,   // the payload of OSC, DCS, SOS, PM or APC: up to its terminator
  };
  // The escape sequence or control character at the start of `in`, in state kText.
  bool Control(std::string_view in, bool final, Piece* piece);

  State state_ = State::kText;
};

/// The whole of `text` through the door, trimmed of white space at both ends.
std::string FromOutside(std::string_view text);
