#include "chars.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "char_ranges.h"

namespace {

TEST(DecodeRune, RejectsMalformedSequences) {
  static const std::string_view kMalformed[] = {
      "\x80",              // lone continuation
      "\xc0\x80",          // overlong NUL
      "\xc1\xbf",          // overlong
      "\xe0\x80\x80",      // overlong three-byte form
      "\xed\xa0\x80",      // surrogate
      "\xf4\x90\x80\x80",  // above U+10FFFF
      "\xf5\x80\x80\x80",
      "\xe4\xb8",  // truncated
      "\xff",
  };
  for (std::string_view s : kMalformed) {
    SCOPED_TRACE(testing::PrintToString(std::string(s)));
    EXPECT_EQ(DecodeRune(s).value, kInvalidRune);
    EXPECT_EQ(DecodeRune(s).size, 1u);
    EXPECT_EQ(DecodeLastRune(s).value, kInvalidRune);
  }
  EXPECT_EQ(DecodeRune("\xf4\x8f\xbf\xbf").value, 0x10FFFFu);
  EXPECT_EQ(DecodeLastRune("a\xe4\xb8\xad").value, 0x4E2Du);
  EXPECT_EQ(DecodeLastRune("a\xe4\xb8\xad").size, 3u);
}

TEST(IsPrintable, FollowsTheGeneralCategories) {
  EXPECT_TRUE(IsPrintable(' '));
  EXPECT_TRUE(IsPrintable('~'));
  EXPECT_TRUE(IsPrintable(0x4E2D));   // 中
  EXPECT_TRUE(IsPrintable(0x0301));   // combining mark
  EXPECT_TRUE(IsPrintable(0x1F600));  // emoji, a symbol
  EXPECT_TRUE(IsPrintable(0xFF1A));   // full-width colon
  EXPECT_FALSE(IsPrintable(0x7F));
  EXPECT_FALSE(IsPrintable(0xA0));  // spaces other than ASCII's
  EXPECT_FALSE(IsPrintable(0x3000));
  EXPECT_FALSE(IsPrintable(0xAD));    // soft hyphen, a format character
  EXPECT_FALSE(IsPrintable(0x0378));  // unassigned
  EXPECT_FALSE(IsPrintable(0xE000));  // private use
  EXPECT_FALSE(IsPrintable(0x10FFFF));
}

TEST(DisplayWidth, FollowsEastAsianWidthAndTheZeroWidthCategories) {
  static const struct {
    char32_t r;
    int want;
  } kCases[] = {
      {U'a', 1},    {U'中', 2},        {0x3000, 2},  // ideographic space
      {0xFF21, 2},                                   // full-width A
      {0x1F600, 2},                                  // an emoji
      {0x0301, 0},                                   // combining acute accent
      {0x200B, 0},  {0xFEFF, 0},                     // zero-width space, byte-order mark
      {0x1161, 0},                                   // a Hangul medial vowel
      {0x00AD, 1},                                   // the soft hyphen shows
      {0x00E9, 1},  {kInvalidRune, 1}, {0x0600, 1},  // Arabic number sign: drawn, though a format
      {0x2028, 0},  {0x2029, 0},                     // line and paragraph separators
      {0x1FAE8, 2},                                  // an emoji of Unicode 15
      {0x1FAE9, 2},                                  // and of Unicode 16
      {0x31350, 2},                                  // a CJK ideograph of Extension H (15.0)
      {0xD7B0, 0},                                   // a Hangul medial vowel of Jamo Extended-B
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DisplayWidth(c.r), c.want) << std::hex << static_cast<uint32_t>(c.r);
  }
}

// The tables hold Unicode 16: what is new in it is known.
TEST(CharacterTables, KnowUnicode16) {
  EXPECT_EQ(DisplayWidth(0x1FAE9), 2);  // an emoji of Unicode 16
  EXPECT_TRUE(IsPrintable(0x1FAE9));
  EXPECT_TRUE(IsNewerCharacter(0x1FAE9));
  EXPECT_TRUE(IsNewerCharacter(0x1FAE8));
  EXPECT_FALSE(IsNewerCharacter(0x1F600));
  EXPECT_FALSE(IsNewerCharacter(kInvalidRune));
}

TEST(CharacterTables, SayWhatWordsAndScriptsAre) {
  static const struct {
    char32_t r;
    bool word;
    Script script;
  } kCases[] = {
      {U'a', true, Script::kOther},          {U'9', true, Script::kOther},
      {U'中', true, Script::kHan},           {U'か', true, Script::kHiragana},
      {U'カ', true, Script::kKatakana},      {U'한', true, Script::kHangul},
      {U'，', false, Script::kOther},        {U'。', false, Script::kOther},
      {U' ', false, Script::kOther},         {U'_', false, Script::kOther},
      {0x0301, true, Script::kOther},        {U'é', true, Script::kOther},
      {kInvalidRune, false, Script::kOther},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.r));
    EXPECT_EQ(IsWordCharacter(c.r), c.word);
    EXPECT_EQ(ScriptOf(c.r), c.script);
  }
}

TEST(CharacterTables, AmbiguousCharactersAreTheOnesChineseTextIsFullOf) {
  for (char32_t r : {U'“', U'”', U'‘', U'’', U'…', U'—', U'·', U'①', U'°'}) {
    EXPECT_TRUE(IsAmbiguousWidth(r)) << static_cast<uint32_t>(r);
    EXPECT_EQ(DisplayWidth(r), 1);
  }
  for (char32_t r : {U'a', U'中', U'，', U'\u0301', kInvalidRune}) {
    EXPECT_FALSE(IsAmbiguousWidth(r)) << static_cast<uint32_t>(r);
  }
}

}  // namespace

// Every code point, looked up as the program does, against the generated ranges read one by one.
namespace generated {
#include "char_tables.inc"

template <size_t N>
std::vector<bool> Marked(const Range (&table)[N]) {
  std::vector<bool> marked(0x110000);
  for (const Range& range : table) {
    for (char32_t r = range.lo; r <= range.hi; ++r) {
      marked[r] = true;
    }
  }
  return marked;
}

TEST(CharacterTables, EveryCodePointIsLookedUpAsGenerated) {
  const std::vector<bool> wide = Marked(kWide);
  const std::vector<bool> zero = Marked(kZeroWidth);
  const std::vector<bool> printable = Marked(kPrintable);
  const std::vector<bool> white = Marked(kWhiteSpace);
  const std::vector<bool> ambiguous = Marked(kAmbiguous);
  const std::vector<bool> word = Marked(kWordChar);
  const std::vector<bool> newer = Marked(kNewer);
  int wrong = 0;
  for (char32_t r = 0; r < 0x110000 && wrong < 10; ++r) {
    const int want = zero[r] ? 0 : wide[r] ? 2 : 1;
    if (DisplayWidth(r) != want || IsPrintable(r) != printable[r] || IsWhiteSpace(r) != white[r] ||
        IsAmbiguousWidth(r) != ambiguous[r] || IsWordCharacter(r) != word[r] ||
        IsNewerCharacter(r) != newer[r]) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(r);
      ++wrong;
    }
  }
}
}  // namespace generated
