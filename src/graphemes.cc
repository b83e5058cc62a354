#include "graphemes.h"

#include <algorithm>

#include "char_ranges.h"
#include "chars.h"

namespace {

#include "grapheme_tables.inc"

// Grapheme_Cluster_Break, numbered as the generator numbers it.
enum Break : unsigned char {
  kOther,
  kCR,
  kLF,
  kControl,
  kExtend,
  kZWJ,
  kRegionalIndicator,
  kPrepend,
  kSpacingMark,
  kL,
  kV,
  kT,
  kLV,
  kLVT,
};

// Indic_Conjunct_Break.
enum Conjunct : unsigned char { kNoConjunct, kLinker, kConsonant, kConjunctExtend };

struct Properties {
  Break brk = kOther;
  Conjunct conjunct = kNoConjunct;
  bool pictographic = false;
};

Properties PropertiesOf(char32_t r) {
  if (r == kInvalidRune) {
    return {kControl};  // a malformed byte stands alone, as a control character does
  }
  if (r < 0x7F) {
    return {r == '\r' ? kCR : r == '\n' ? kLF : r < 0x20 ? kControl : kOther};
  }
  // Code points in no range have no property: Other, no conjunct break, no pictograph.
  const unsigned char v = ValueIn(kBreakProperties, r);
  return {static_cast<Break>(v & 0x0F), static_cast<Conjunct>((v >> 4) & 0x03), (v & 0x40) != 0};
}

bool IsControlBreak(Break b) { return b == kCR || b == kLF || b == kControl; }

// The rules, applied to one character after another; what each rule needs to know of the
// characters before is kept in a few fields.
class Segmenter {
 public:
  // Whether a cluster ends before a character with `p`; then takes it in.
  bool BreakBefore(const Properties& p) {
    const bool result = first_ || Decide(p);
    first_ = false;
    Take(p);
    return result;
  }

 private:
  bool Decide(const Properties& p) const {
    const Break a = prev_.brk;
    const Break b = p.brk;
    if (a == kCR && b == kLF) {
      return false;
    }
    if (IsControlBreak(a) || IsControlBreak(b)) {
      return true;
    }
    if (a == kL && (b == kL || b == kV || b == kLV || b == kLVT)) {
      return false;
    }
    if ((a == kLV || a == kV) && (b == kV || b == kT)) {
      return false;
    }
    if ((a == kLVT || a == kT) && b == kT) {
      return false;
    }
    if (b == kExtend || b == kZWJ || b == kSpacingMark || a == kPrepend) {
      return false;
    }
    if (p.conjunct == kConsonant && conjunct_ == kAfterLinker) {
      return false;
    }
    if (p.pictographic && emoji_ == kAfterJoiner) {
      return false;
    }
    if (a == kRegionalIndicator && b == kRegionalIndicator && regional_ % 2 == 1) {
      return false;
    }
    return true;
  }

  void Take(const Properties& p) {
    if (p.pictographic) {
      emoji_ = kPictograph;
    } else if (emoji_ == kPictograph && p.brk == kExtend) {
      // an extending character keeps the pictograph's sequence going
    } else if (emoji_ == kPictograph && p.brk == kZWJ) {
      emoji_ = kAfterJoiner;
    } else {
      emoji_ = kNoEmoji;
    }
    regional_ = p.brk == kRegionalIndicator ? regional_ + 1 : 0;
    if (p.conjunct == kConsonant) {
      conjunct_ = kAfterConsonant;
    } else if (conjunct_ != kNoConsonant && p.conjunct == kLinker) {
      conjunct_ = kAfterLinker;
    } else if (conjunct_ == kNoConsonant || p.conjunct != kConjunctExtend) {
      conjunct_ = kNoConsonant;
    }
    prev_ = p;
  }

  enum { kNoEmoji, kPictograph, kAfterJoiner } emoji_ = kNoEmoji;
  enum { kNoConsonant, kAfterConsonant, kAfterLinker } conjunct_ = kNoConsonant;
  size_t regional_ = 0;  // regional indicators in a row so far
  Properties prev_;
  bool first_ = true;
};

// Whether a cluster surely ends before the character at `pos`, whatever came before the one
// before it: the rules that join look back no further than that for such characters.
bool SureBoundary(std::string_view text, size_t pos) {
  const Rune before = DecodeLastRune(text.substr(0, pos));
  const Rune at = DecodeRune(text.substr(pos));
  const Properties a = PropertiesOf(before.value);
  const Properties b = PropertiesOf(at.value);
  if (IsControlBreak(a.brk) && !(a.brk == kCR && b.brk == kLF)) {
    return true;
  }
  return b.brk == kOther && !b.pictographic && b.conjunct != kConsonant && a.brk != kPrepend;
}

}  // namespace

bool IsPictographic(char32_t r) { return PropertiesOf(r).pictographic; }

bool StandsAlone(char32_t r) { return IsControlBreak(PropertiesOf(r).brk); }

size_t ClusterEnd(std::string_view text, size_t pos) {
  Segmenter segmenter;
  Rune r = DecodeRune(text.substr(pos));
  segmenter.BreakBefore(PropertiesOf(r.value));
  pos += r.size;
  while (pos < text.size()) {
    r = DecodeRune(text.substr(pos));
    if (segmenter.BreakBefore(PropertiesOf(r.value))) {
      break;
    }
    pos += r.size;
  }
  return pos;
}

size_t ClusterStart(std::string_view text, size_t floor, size_t end) {
  // Back to a character before which a cluster surely ends, then forward cluster by cluster:
  // only a long run of joined characters makes this look further back than one character.
  const std::string_view tail = text.substr(floor);
  size_t start = end - floor;
  do {
    start -= DecodeLastRune(tail.substr(0, start)).size;
  } while (start > 0 && !SureBoundary(tail, start));
  start += floor;
  for (;;) {
    const size_t cluster_end = ClusterEnd(text, start);
    if (cluster_end >= end) {
      return start;
    }
    start = cluster_end;
  }
}

size_t CommonClusterPrefix(std::span<const std::string_view> texts) {
  size_t common = texts[0].size();
  for (std::string_view text : texts) {
    const auto diff =
        std::mismatch(text.begin(), text.begin() + std::min(common, text.size()), texts[0].begin());
    common = static_cast<size_t>(diff.first - text.begin());
  }
  // Back to a boundary of every text: where a character goes on, or a mark joins the one before,
  // the texts agree on no whole cluster there.
  for (bool moved = true; moved;) {
    moved = false;
    for (std::string_view text : texts) {
      size_t boundary = 0;
      while (boundary < common) {
        const size_t end = ClusterEnd(text, boundary);
        if (end > common) {
          break;
        }
        boundary = end;
      }
      moved = moved || boundary != common;
      common = boundary;
    }
  }
  return common;
}
