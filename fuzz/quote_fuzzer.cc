// Quoting of a rejected option value: the result is valid UTF-8 made only of printable
// characters, and unquoting it gives back the exact bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chars.h"
#include "fuzz_check.h"
#include "text.h"

namespace {

void AppendUtf8(std::string* out, char32_t r) {
  // The value is cut into groups of six bits from the low end, the lead byte taking the rest:
  // 0x20AC becomes E2 82 AC.
  if (r < 0x80) {
    out->push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (r >> 6)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (r >> 12)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (r >> 18)));
    out->push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

std::optional<uint32_t> Hex(std::string_view s) {
  uint32_t v = 0;
  for (char c : s) {
    // Only lowercase digits count, so an escape with uppercase ones fails the check. Callers pass
    // at most eight digits, which just fit 32 bits.
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) {
      return std::nullopt;
    }
    v = v * 16 + static_cast<uint32_t>(d);
  }
  return v;
}

// Reverses Quote: the escapes it writes, and nothing else.
std::optional<std::string> Unquote(std::string_view q) {
  // The size test also turns away a lone quote, which would otherwise pass as both the opening and
  // the closing one.
  if (q.size() < 2 || q.front() != '"' || q.back() != '"') {
    return std::nullopt;
  }
  q = q.substr(1, q.size() - 2);
  std::string out;
  while (!q.empty()) {
    // The outer quotes are gone by now, so a quote met here was left unescaped.
    if (q[0] == '"') {
      return std::nullopt;
    }
    if (q[0] != '\\') {
      out.push_back(q[0]);
      q.remove_prefix(1);
      continue;
    }
    // A backslash with nothing after it means the closing quote was itself escaped.
    if (q.size() < 2) {
      return std::nullopt;
    }
    const char kind = q[1];
    q.remove_prefix(2);
    size_t digits = kind == 'x' ? 2 : kind == 'u' ? 4 : kind == 'U' ? 8 : 0;
    if (digits > 0) {
      if (q.size() < digits) {
        return std::nullopt;
      }
      std::optional<uint32_t> v = Hex(q.substr(0, digits));
      q.remove_prefix(digits);
      if (!v) {
        return std::nullopt;
      }
      if (kind == 'x') {
        out.push_back(static_cast<char>(*v));
      } else {
        AppendUtf8(&out, *v);
      }
      continue;
    }
    // The two strings pair up by position and must stay equally long: "n" is at index 3 in the
    // first, the line feed at index 3 in the second.
    static constexpr std::string_view kFrom = "abfnrtv\\\"";
    static constexpr std::string_view kTo = "\a\b\f\n\r\t\v\\\"";
    const size_t at = kFrom.find(kind);
    if (at == std::string_view::npos) {
      return std::nullopt;
    }
    out.push_back(kTo[at]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Empty input is not skipped: it has to come back as two quotes with nothing between them.
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string quoted = Quote(input);
  // DecodeRune reads the first byte without checking for one, so the loop must stop once nothing
  // is left.
  for (std::string_view rest = quoted; !rest.empty();) {
    const Rune r = DecodeRune(rest);
    FUZZ_CHECK(r.value != kInvalidRune);
    FUZZ_CHECK(IsPrintable(r.value));  // so no raw control or invisible character either
    rest.remove_prefix(r.size);
  }
  const std::optional<std::string> back = Unquote(quoted);
  FUZZ_CHECK(back.has_value());
  // The comparison goes by length and bytes, so NUL bytes and malformed sequences count too.
  FUZZ_CHECK(*back == input);
  return 0;
}
