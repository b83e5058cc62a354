#include "chars.h"

#include <string>

#include "char_ranges.h"

namespace {

#include "char_tables.inc"

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The common CJK ideographs, most of any Chinese text: wide, not ambiguous, none newer than
// Unicode 14, which the tables' every-code-point test holds to.
bool IsCommonIdeograph(char32_t r) { return r >= 0x4E00 && r <= 0x9FFF; }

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

bool IsWhiteSpace(char32_t r) { return InTable(kWhiteSpace, r); }

bool IsPrintable(char32_t r) { return InTable(kPrintable, r); }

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

bool IsControl(char32_t r) { return r < 0x20 || (r >= 0x7F && r <= 0x9F); }

int DisplayWidth(char32_t r) {
  if (r < 0x300 || r == kInvalidRune) {
    return 1;  // the common case: no wide or zero-width character comes before U+0300
  }
  if (IsCommonIdeograph(r)) {
    return 2;
  }
  if (InTable(kZeroWidth, r)) {
    return 0;
  }
  return InTable(kWide, r) ? 2 : 1;
}

bool IsAmbiguousWidth(char32_t r) {
  return r >= 0xA1 && r != kInvalidRune && !IsCommonIdeograph(r) && InTable(kAmbiguous, r);
}

bool IsNewerCharacter(char32_t r) {
  return r != kInvalidRune && !IsCommonIdeograph(r) && InTable(kNewer, r);
}

bool IsWordCharacter(char32_t r) { return r != kInvalidRune && InTable(kWordChar, r); }

Script ScriptOf(char32_t r) {
  return r == kInvalidRune ? Script::kOther : static_cast<Script>(ValueIn(kScripts, r));
}

namespace {

template <size_t N>
char32_t MapCase(const CaseRange (&table)[N], char32_t r) {
  const CaseRange* range = RangeOf(table, r);
  if (range == nullptr || (r - range->lo) % range->stride != 0) {
    return r;
  }
  return static_cast<char32_t>(static_cast<int>(r) + range->delta);
}

}  // namespace

char32_t ToUpper(char32_t r) { return MapCase(kToUpper, r); }

char32_t ToLower(char32_t r) { return MapCase(kToLower, r); }
