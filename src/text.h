// Texts: Unicode white-space trimming (of a whole text or of a stream as it comes), quoting of
// option values and the exact decimal parse of a type number.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

/// Shows a stream trimmed of white space at both ends while it arrives: the bytes that come out of
/// Feed and then Finish are exactly TrimSpace of the whole stream. Leading white space is dropped,
/// trailing white space is held back until something else follows it, and a character split
/// between two chunks waits for its end.
class StreamTrimmer {
 public:
  /// `show_blanks`: trailing white space without a line break in it is shown at once instead
  /// (a hook's "Password: " keeps its space while it waits); what comes out is then TrimSpace of
  /// the whole stream but for such blanks at its end.
  explicit StreamTrimmer(bool show_blanks = false) : show_blanks_(show_blanks) {}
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
  bool show_blanks_;
};
