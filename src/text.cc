#include "text.h"

#include <sys/mman.h>
#include <unistd.h>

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

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25  // Linux 6.1; older C libraries do not name it
#endif

namespace {

// Asks for huge pages over the 2 MiB blocks of [p, p + n). A large allocation is a mapping of its
// own that begins at such a boundary, with the allocator's header just before `p`; that block is
// included. Only a hint: where the system has no huge pages to give, ordinary ones serve.
void AdviseHugePages(char* p, size_t n) {
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  constexpr uintptr_t kPage = 4096;
  const auto start = reinterpret_cast<uintptr_t>(p);
  uintptr_t begin = start & ~(kHugePage - 1);
  if (start - begin >= kPage) {
    begin += kHugePage;
  }
  const uintptr_t end = (start + n) & ~(kHugePage - 1);
  if (end > begin) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    // The allocator has already written its header into the first block, on an ordinary page;
    // folding that block into a huge page now saves 511 separate first touches later.
    madvise(reinterpret_cast<void*>(begin), kHugePage, MADV_COLLAPSE);
  }
}

// The room a text jumps to once it is long. Room never written costs no memory, while moving a
// text of many megabytes to a bigger block copies it and stalls the pipe it is read from, so the
// jump is generous: 1 GiB, an eighth of the machine's memory at most, and only as much as the
// system agrees to map where it limits address space or committed memory.
size_t LongTextRoom(size_t least) {
  size_t room = size_t{1} << 30;
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) {
    room = std::min(room, static_cast<size_t>(pages) * static_cast<size_t>(page_size) / 8);
  }
  for (; room > least; room /= 2) {
    void* probe = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED) {
      munmap(probe, room);
      return room;
    }
  }
  return least;
}

// Makes room in `s` for at least `capacity` bytes, keeping its content.
void ReserveLarge(std::string* s, size_t capacity) {
  if (capacity <= s->capacity()) {
    return;
  }
  // The allocator maps a large block with 33 bytes of its own (the string's terminator and its
  // header) on top. Asking for whole 2 MiB blocks less those lets the system align the mapping
  // to huge pages, so that even its first and last blocks can be huge. A different allocator
  // only costs the speed.
  constexpr size_t kHugePage = size_t{2} << 20;
  constexpr size_t kOverhead = 33;
  if (capacity >= kHugePage) {
    capacity = (capacity + kOverhead + kHugePage - 1) / kHugePage * kHugePage - kOverhead;
  }
  std::string bigger;
  bigger.reserve(capacity);
  // Advise before the first byte is written: it is the first touch that decides the page size.
  AdviseHugePages(bigger.data(), bigger.capacity());
  bigger.append(*s);
  s->swap(bigger);
}

}  // namespace

char* GrowBy(std::string* s, size_t extra) {
  const size_t old = s->size();
  if (old + extra > s->capacity()) {
    // Small texts double. A text that passes 64 KiB jumps once to a large room (see
    // LongTextRoom), and should it outgrow that, grows eightfold.
    constexpr size_t kSmall = size_t{64} << 10;
    constexpr size_t kLeast = size_t{4} << 20;
    const size_t cap = s->capacity();
    const size_t next = cap < kSmall ? 2 * cap : cap < kLeast / 2 ? LongTextRoom(kLeast) : 8 * cap;
    ReserveLarge(s, std::max(old + extra, next));
  }
  s->resize(old + extra);
  return s->data() + old;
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
