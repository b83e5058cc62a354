#include "widths.h"

#include "chars.h"
#include "graphemes.h"

namespace {

constexpr char32_t kJoiner = 0x200D;
constexpr char32_t kEmojiSelector = 0xFE0F;

bool IsRegionalIndicator(char32_t r) { return r >= 0x1F1E6 && r <= 0x1F1FF; }
bool IsSkinTone(char32_t r) { return r >= 0x1F3FB && r <= 0x1F3FF; }
// An emoji that Unicode 9 made wide: tables older than that, which some terminals still use, give
// it one column.
bool IsWideEmoji(char32_t r) { return DisplayWidth(r) == 2 && IsPictographic(r); }

size_t Index(WidthClass c) { return static_cast<size_t>(c); }

}  // namespace

WidthClass ClassOf(std::string_view cluster) {
  bool joined = false;
  bool selector = false;
  bool tone = false;
  bool newer = false;
  bool ambiguous = false;
  size_t regional = 0;
  size_t count = 0;
  for (size_t pos = 0; pos < cluster.size(); ++count) {
    const Rune r = DecodeRune(cluster.substr(pos));
    if (r.value == kInvalidRune) {
      return WidthClass::kMalformed;
    }
    joined = joined || (r.value == kJoiner && pos + r.size < cluster.size());
    selector = selector || r.value == kEmojiSelector;
    tone = tone || (count > 0 && IsSkinTone(r.value));
    regional += IsRegionalIndicator(r.value) ? 1 : 0;
    newer = newer || IsNewerCharacter(r.value);
    ambiguous = ambiguous || IsAmbiguousWidth(r.value);
    pos += r.size;
  }
  if (joined && count > 2) {
    return WidthClass::kEmojiSequence;
  }
  if (regional == 2) {
    return WidthClass::kFlag;
  }
  if (tone) {
    return WidthClass::kEmojiModifier;
  }
  if (selector && count > 1) {
    return WidthClass::kEmojiStyle;
  }
  if (newer) {
    return WidthClass::kNewer;
  }
  if (count == 1 && IsWideEmoji(DecodeRune(cluster).value)) {
    return WidthClass::kEmoji;
  }
  return ambiguous ? WidthClass::kAmbiguous : WidthClass::kAgreed;
}

TerminalWidths::TerminalWidths() {
  // The defaults are Unicode's: an emoji sequence, a flag or an emoji with its selector or tone
  // is one wide character; the rest are their characters' widths, ambiguous ones narrow.
  rules_.fill({Mode::kParts});
  for (WidthClass c : {WidthClass::kEmojiStyle, WidthClass::kEmojiModifier,
                       WidthClass::kEmojiSequence, WidthClass::kFlag}) {
    rules_[Index(c)] = {Mode::kJoined};
  }
  rules_[Index(WidthClass::kAgreed)].learnt = true;
}

int TerminalWidths::PartWidth(char32_t r) const {
  if (IsAmbiguousWidth(r)) {
    return ambiguous_;
  }
  if (const Rule& emoji = rules_[Index(WidthClass::kEmoji)];
      emoji.mode == Mode::kFixed && IsWideEmoji(r)) {
    return emoji.fixed;
  }
  return DisplayWidth(r);
}

int TerminalWidths::Parts(std::string_view cluster) const {
  int width = 0;
  for (size_t pos = 0; pos < cluster.size();) {
    const Rune r = DecodeRune(cluster.substr(pos));
    width += PartWidth(r.value);
    pos += r.size;
  }
  return width;
}

TerminalWidths::Measure TerminalWidths::Of(std::string_view cluster) const {
  const auto b = static_cast<unsigned char>(cluster[0]);
  if (cluster.size() == 1 && b < 0x80) {
    return {1, false};  // the common case first: ASCII, where nothing needs deciding
  }
  const Rune r = DecodeRune(cluster);
  if (r.size == cluster.size() && r.value != kInvalidRune && !IsNewerCharacter(r.value) &&
      !IsAmbiguousWidth(r.value) && !IsWideEmoji(r.value)) {
    return {DisplayWidth(r.value), false};  // one character whose width all terminals agree on
  }
  return ByRule(ClassOf(cluster), cluster);
}

TerminalWidths::Measure TerminalWidths::ByRule(WidthClass c, std::string_view cluster) const {
  const Rule& rule = rules_[Index(c)];
  const bool unsure = asking_ && !rule.learnt;
  switch (rule.mode) {
    case Mode::kJoined:
      return {2, unsure};
    case Mode::kFixed:
      return {rule.fixed, unsure};
    case Mode::kParts:
      break;
  }
  // Clusters that terminals agree on stay whole, as the editor always laid them out; a kind the
  // terminal was found to draw as its characters wraps as they do.
  return {Parts(cluster), unsure, rule.learnt && c != WidthClass::kAgreed};
}

void TerminalWidths::Learn(std::string_view cluster, int columns) {
  const WidthClass c = ClassOf(cluster);
  Rule& rule = rules_[Index(c)];
  rule.learnt = true;
  if (c == WidthClass::kAmbiguous) {
    // Ambiguous characters drawn wide make the cluster wider than drawn narrow.
    ambiguous_ = 1;
    const int narrow = Parts(cluster);
    ambiguous_ = columns > narrow ? 2 : 1;
    return;
  }
  if (columns == 2 && rule.mode == Mode::kJoined) {
    // As guessed: one wide character (its characters may add up to two as well, but a cluster
    // drawn whole is what two columns most often mean).
  } else if (columns == Parts(cluster)) {
    rule.mode = Mode::kParts;
  } else {
    rule.mode = Mode::kFixed;
    rule.fixed = columns;
  }
}

size_t TerminalWidths::Columns(std::string_view text, size_t limit) const {
  size_t width = 0;
  for (size_t pos = 0; pos < text.size() && width < limit;) {
    const size_t end = ClusterEnd(text, pos);
    width += static_cast<size_t>(Width(text.substr(pos, end - pos)));
    pos = end;
  }
  return width;
}
