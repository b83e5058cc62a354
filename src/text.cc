/*
 * Trims, quotes and parses texts, and trims a stream chunk by chunk. Trimming and quoting walk the
 * text one decoded character at a time and step by the size the decoder reports, so no multi-byte
 * character is cut. The stream trimmer keeps undecided bytes between calls: Feed appends each
 * chunk to them and returns what is settled, and one Finish settles the rest. Finish moves the
 * buffer out, so no Feed may follow it.
 */
#include "text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "chars.h"

std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    const Rune r = DecodeRune(s);
    if (r.value == kInvalidRune || !IsWhiteSpace(r.value)) {
      break;
    }
    s.remove_prefix(r.size);
  }
  while (!s.empty()) {
    const Rune r = DecodeLastRune(s);
    if (r.value == kInvalidRune || !IsWhiteSpace(r.value)) {
      break;
    }
    s.remove_suffix(r.size);
  }
  return s;
}

namespace {

// Only the lowest `digits` hex digits come out, highest first, so the caller picks a count that
// holds the value: 0x200B with 4 digits is shifted by 12, 8, 4 and 0 and gives 200b.
void AppendHex(std::string* out, char prefix, uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out->push_back('\\');
  out->push_back(prefix);
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out->push_back(kDigits[(value >> shift) & 0xF]);
  }
}

}  // namespace

std::string Quote(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  while (!s.empty()) {
    const Rune r = DecodeRune(s);
    if (r.value == kInvalidRune) {
      AppendHex(&out, 'x', static_cast<unsigned char>(s[0]), 2);
    } else if (r.value == '"' || r.value == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(r.value));
    } else if (IsPrintable(r.value)) {
      out.append(s.substr(0, r.size));
    } else {
      switch (r.value) {
        case '\a':
          out += "\\a";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\v':
          out += "\\v";
          break;
        default:
          // U+0085 is a control too but takes the four-digit form, so an \x escape of 80 or more
          // stands for a malformed byte.
          if (r.value < 0x20 || r.value == 0x7F) {
            AppendHex(&out, 'x', r.value, 2);
          } else if (r.value < 0x10000) {
            AppendHex(&out, 'u', r.value, 4);
          } else {
            AppendHex(&out, 'U', r.value, 8);
          }
      }
    }
    s.remove_prefix(r.size);
  }
  out.push_back('"');
  return out;
}

std::optional<int> NumberInRange(std::string_view s, int lo, int hi) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // All zeros give npos, which min turns into the whole length: "000" becomes empty and counts as
  // 0.
  s.remove_prefix(std::min(s.find_first_not_of('0'), s.size()));
  // More than ten significant digits exceed every int, so such a value is out of range without
  // being computed, and nothing can wrap.
  if (s.size() > 10) {
    return std::nullopt;
  }
  int64_t value = 0;
  for (char c : s) {
    value = value * 10 + (c - '0');
  }
  if (negative) {
    value = -value;
  }
  if (value < lo || value > hi) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

std::string StreamTrimmer::Feed(std::string_view chunk) {
  held_.append(chunk);
  size_t pos = scanned_;
  auto next = [&](Rune* r) {
    const std::string_view rest = std::string_view(held_).substr(pos);
    if (IsIncompleteRune(rest)) {
      return false;
    }
    *r = DecodeRune(rest);
    return true;
  };
  auto white = [](const Rune& r) { return r.value != kInvalidRune && IsWhiteSpace(r.value); };
  Rune r{};
  if (!started_) {
    while (pos < held_.size() && next(&r) && white(r)) {
      pos += r.size;
    }
    held_.erase(0, pos);
    pos = 0;
    // An unfinished character alone does not start the text, as its next bytes may yet make it
    // white space to be dropped.
    started_ = !held_.empty() && !IsIncompleteRune(held_);
    if (!started_) {
      scanned_ = 0;
      return {};
    }
  }
  size_t show = 0;
  // In the white space after `show`: held back, it has one already.
  bool line_break = show_blanks_ && scanned_ > 0;
  while (pos < held_.size() && next(&r)) {
    pos += r.size;
    if (!white(r)) {
      show = pos;
      line_break = false;
    } else {
      line_break = line_break || (r.value >= '\n' && r.value <= '\r') || r.value == 0x85 ||
                   r.value == 0x2028 || r.value == 0x2029;
    }
  }
  if (show_blanks_ && !line_break) {
    show = pos;
  }
  // After a first chunk "hi \n", `show` is 2 and `pos` is 4: "hi" goes out, and the two bytes kept
  // are marked as decoded. A following "x" is then read from offset 2, and " \nx" goes out whole.
  std::string out = held_.substr(0, show);
  held_.erase(0, show);
  scanned_ = pos - show;
  shown_ = shown_ || !out.empty();
  return out;
}

std::string StreamTrimmer::Finish() {
  // An unfinished character at the end is a malformed byte, which trimming does not pass.
  if (scanned_ == held_.size()) {
    // All that is held is decoded white space, the end of the stream.
    return {};
  }
  shown_ = true;
  return std::move(held_);
}
