#include "text.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

struct Range {
  char32_t lo;
  char32_t hi;
};

constexpr Range kPrintable[] = {
#include "printable_table.inc"
};

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

Rune DecodeRune(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const size_t n = s.size();
  const unsigned char b0 = p[0];
  if (b0 < 0x80) {
    return {b0, 1};
  }
  constexpr Rune kBad = {kInvalidRune, 1};
  // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  size_t size = 0;
  char32_t value = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    size = 2;
    value = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    size = 3;
    value = b0 & 0x0F;
    if (b0 == 0xE0) {
      lo = 0xA0;
    } else if (b0 == 0xED) {
      hi = 0x9F;
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    size = 4;
    value = b0 & 0x07;
    if (b0 == 0xF0) {
      lo = 0x90;
    } else if (b0 == 0xF4) {
      hi = 0x8F;
    }
  } else {
    return kBad;
  }
  if (n < size || p[1] < lo || p[1] > hi) {
    return kBad;
  }
  value = (value << 6) | (p[1] & 0x3F);
  for (size_t i = 2; i < size; ++i) {
    if (!IsContinuation(p[i])) {
      return kBad;
    }
    value = (value << 6) | (p[i] & 0x3F);
  }
  return {value, size};
}

Rune DecodeLastRune(std::string_view s) {
  const size_t end = s.size();
  const auto last = static_cast<unsigned char>(s[end - 1]);
  if (last < 0x80) {
    return {last, 1};
  }
  // Step back over at most three continuation bytes to where the sequence should begin.
  const size_t limit = end >= 4 ? end - 4 : 0;
  size_t start = end - 1;
  while (start > limit && IsContinuation(static_cast<unsigned char>(s[start]))) {
    --start;
  }
  const Rune r = DecodeRune(s.substr(start));
  if (start + r.size != end) {
    return {kInvalidRune, 1};
  }
  return r;
}

bool IsWhiteSpace(char32_t r) {
  switch (r) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

bool IsPrintable(char32_t r) {
  const auto* it = std::upper_bound(std::begin(kPrintable), std::end(kPrintable), r,
                                    [](char32_t v, const Range& range) { return v < range.lo; });
  return it != std::begin(kPrintable) && r <= std::prev(it)->hi;
}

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

bool IsIncompleteRune(std::string_view s) {
  if (s.empty() || s.size() >= 4) {
    return false;
  }
  // Complete it with each kind of continuation byte that some lead byte allows second; it was a
  // true beginning when one of them decodes as one character.
  for (char fill : {'\x80', '\x90', '\xA0'}) {
    std::string completed(s);
    while (completed.size() < 4) {
      completed.push_back(fill);
      const Rune r = DecodeRune(completed);
      if (r.value != kInvalidRune && r.size == completed.size()) {
        return true;
      }
    }
  }
  return false;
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
    started_ = !held_.empty() && !IsIncompleteRune(held_);
    if (!started_) {
      scanned_ = 0;
      return {};
    }
  }
  size_t show = 0;
  while (pos < held_.size() && next(&r)) {
    pos += r.size;
    if (!white(r)) {
      show = pos;
    }
  }
  std::string out = held_.substr(0, show);
  held_.erase(0, show);
  scanned_ = pos - show;
  shown_ = shown_ || !out.empty();
  return out;
}

std::string StreamTrimmer::Finish() {
  // An unfinished character at the end is a malformed byte, which trimming does not pass.
  if (scanned_ == held_.size()) {
    return {};
  }
  shown_ = true;
  return std::move(held_);
}

size_t PiecedText::size() const {
  size_t total = 0;
  for (std::string_view piece : pieces) {
    total += piece.size();
  }
  return total;
}

std::string PiecedText::Joined() const {
  std::string joined;
  joined.reserve(size());
  for (std::string_view piece : pieces) {
    joined.append(piece);
  }
  return joined;
}
