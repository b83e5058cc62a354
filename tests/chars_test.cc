#include "chars.h"

#include <gtest/gtest.h>

#include <string>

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
      {0x00E9, 1},  {kInvalidRune, 1},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(DisplayWidth(c.r), c.want) << std::hex << static_cast<uint32_t>(c.r);
  }
}

}  // namespace
