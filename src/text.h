// Byte-string helpers shared by the option reader, the dialogue and the git runner: UTF-8 decoding,
// Unicode white-space trimming (of a whole text or of a stream as it comes), quoting of option
// values and the exact decimal parse of a type number.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Marks a byte that does not begin a well-formed UTF-8 sequence.
inline constexpr char32_t kInvalidRune = 0xFFFFFFFF;

struct Rune {
  char32_t value;  // kInvalidRune for a malformed byte
  size_t size;     // bytes taken, 1 for a malformed byte
};

/// Decodes the UTF-8 sequence at the start of `s`. Overlong forms, surrogates and values above
/// U+10FFFF are malformed. REQUIRES: !s.empty().
Rune DecodeRune(std::string_view s);

/// Decodes the UTF-8 sequence that ends `s`. REQUIRES: !s.empty().
Rune DecodeLastRune(std::string_view s);

/// True for the characters with Unicode's White_Space property.
bool IsWhiteSpace(char32_t r);

/// True for letters, marks, numbers, punctuation, symbols and the ASCII space.
bool IsPrintable(char32_t r);

/// Returns `s` without Unicode white space at either end. A malformed byte counts as a character
/// that is not white space, so trimming stops there.
std::string_view TrimSpace(std::string_view s);

/// Writes `s` between double quotes, escaping what a terminal would not show as itself: \" and \\,
/// \a \b \f \n \r \t \v, \xHH for other ASCII controls and malformed bytes, \uHHHH or \UHHHHHHHH
/// for other unprintable characters. Printable characters, Chinese included, stay as they are.
std::string Quote(std::string_view s);

/// Parses `s` as a decimal integer (one optional + or -, then ASCII digits only, leading zeros
/// allowed) and returns its value when it lies in [lo, hi]. Any other text, and any value outside
/// the range however many digits it has, gives nothing.
std::optional<int> NumberInRange(std::string_view s, int lo, int hi);

/// True when `s` is the start of a well-formed UTF-8 sequence that more bytes could complete.
bool IsIncompleteRune(std::string_view s);

/// Shows a stream trimmed of white space at both ends while it arrives: the bytes that come out of
/// Feed and then Finish are exactly TrimSpace of the whole stream. Leading white space is dropped,
/// trailing white space is held back until something else follows it, and a character split
/// between two chunks waits for its end.
class StreamTrimmer {
 public:
  /// Takes the next chunk of the stream; returns what can be shown now.
  std::string Feed(std::string_view chunk);
  /// Ends the stream; returns what was held back and belongs to the text after all.
  std::string Finish();
  /// True once anything has been returned.
  bool shown() const { return shown_; }

 private:
  std::string held_;    // white space after the last shown byte, then an unfinished character
  size_t scanned_ = 0;  // the white space at the front of held_ already decoded
  bool started_ = false;
  bool shown_ = false;
};

/// A text held as the pieces that make it up, in order, so that a long part is referred to where
/// it already lies instead of being copied. The pieces must outlive it.
struct PiecedText {
  std::vector<std::string_view> pieces;

  size_t size() const;
  /// The pieces joined into one text.
  std::string Joined() const;
};
