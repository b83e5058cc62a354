#include "text.h"

#include <gtest/gtest.h>

TEST(TrimSpace, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  static const struct {
    std::string_view in;
    std::string_view want;
  } kCases[] = {
      {"", ""},
      {" \t\r\n\v\f", ""},
      {"  feat  ", "feat"},
      {"\tfix\r\n", "fix"},
      {"a  b", "a  b"},
      {"\u3000范围\u3000", "范围"},  // ideographic space
      {"\u00a0x\u00a0", "x"},        // no-break space
      {"\u0085x\u2028\u2029\u202f\u205f", "x"},
      {"\u1680\u2000\u200ax", "x"},
      {"\ufeffx", "\ufeffx"},        // byte-order mark is not white space
      {"\u200bx ", "\u200bx"},       // nor is the zero-width space
      {" \xff ", "\xff"},            // a malformed byte stops trimming
      {"\x85x", "\x85x"},            // U+0085 only counts when well formed
      {" x\xc2", "x\xc2"},           // truncated sequence at the end
      {"\xe3\x80 x", "\xe3\x80 x"},  // truncated ideographic space at the start
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
    EXPECT_EQ(TrimSpace(c.in), c.want);
  }
}

TEST(Quote, EscapesWhatATerminalWouldNotShow) {
  static const struct {
    std::string_view in;
    std::string_view want;
  } kCases[] = {
      {"yes", R"("yes")"},
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\a\b\f\n\r\t\v", R"("\a\b\f\n\r\t\v")"},
      {std::string_view("\0\x01\x7f", 3), R"("\x00\x01\x7f")"},
      {"\x1b[31mred", R"("\x1b[31mred")"},
      {"\xff\xc0", R"("\xff\xc0")"},
      {"\xe4\xb8", R"("\xe4\xb8")"},
      {"是的 ok", R"("是的 ok")"},
      {"😀", R"("😀")"},
      {"\u0085", R"("\u0085")"},
      {"\u00a0\u3000", R"("\u00a0\u3000")"},
      {"\u200b\ufeff", R"("\u200b\ufeff")"},
      {"\U000e0001", R"("\U000e0001")"},
      {"\U0010ffff", R"("\U0010ffff")"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
    EXPECT_EQ(Quote(c.in), c.want);
  }
}

TEST(NumberInRange, TakesTheExactValue) {
  static const struct {
    std::string_view in;
    int want;
  } kAccepted[] = {
      {"3", 3}, {"03", 3}, {"+3", 3}, {"0000000003", 3}, {"1", 1}, {"8", 8}, {"-0008", -8},
  };
  for (const auto& c : kAccepted) {
    SCOPED_TRACE(std::string(c.in));
    EXPECT_EQ(NumberInRange(c.in, -8, 8), c.want);
  }
  static const std::string_view kRejected[] = {
      "",
      "+",
      "-",
      "9",
      "0",
      "-3",
      "3.0",
      "3 4",
      " 3",
      "1_0",
      "0x3",
      "3e0",
      "++3",
      "99999999999999999999",
      "4294967299",
      "-4294967299",
      "18446744073709551619",
      "\uff13",  // full-width three
  };
  for (std::string_view s : kRejected) {
    SCOPED_TRACE(std::string(s));
    EXPECT_EQ(NumberInRange(s, 1, 8), std::nullopt);
  }
}

// Whatever the stream and however it is cut into chunks, what is shown as it comes is exactly the
// whole stream trimmed: a white-space character split between two reads is no exception.
TEST(StreamTrimmer, ShowsWhatTrimmingTheWholeStreamWouldShow) {
  static const std::string_view kPieces[] = {
      " ",    "\n",       "\t",   "\u3000", "\u00a0",           "\u2028",       "x",  "中",
      "\xff", "\xe3\x80", "\xc2", "\x80",   "\xf0\x9f\x98\x80", "\xed\xa0\x80", "a b"};
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string stream;
    for (uint32_t i = next(8); i > 0; --i) {
      stream += kPieces[next(std::size(kPieces))];
    }
    StreamTrimmer trimmer;
    StreamTrimmer live(/*show_blanks=*/true);
    std::string shown;
    std::string shown_live;
    for (size_t at = 0; at < stream.size();) {
      const size_t step = 1 + next(4);
      shown += trimmer.Feed(std::string_view(stream).substr(at, step));
      shown_live += live.Feed(std::string_view(stream).substr(at, step));
      at += step;
    }
    shown += trimmer.Finish();
    shown_live += live.Finish();
    ASSERT_EQ(shown, TrimSpace(stream)) << testing::PrintToString(stream);
    ASSERT_EQ(trimmer.shown(), !shown.empty());
    // At a terminal, blanks after the last line break may have been shown, nothing else more.
    ASSERT_TRUE(shown_live.starts_with(shown)) << testing::PrintToString(stream);
    ASSERT_EQ(TrimSpace(shown_live), TrimSpace(stream)) << testing::PrintToString(stream);
  }
}

// A hook's question keeps its trailing blank at a terminal while git waits; blank lines at the
// end are held back as ever.
TEST(StreamTrimmer, AtATerminalShowsBlanksWithoutALineBreakAtOnce) {
  StreamTrimmer live(/*show_blanks=*/true);
  EXPECT_EQ(live.Feed("\n  Password: "), "Password: ");
  EXPECT_EQ(live.Feed("\u3000"), "\u3000");
  EXPECT_EQ(live.Feed("ok \n\n "), "ok");
  EXPECT_EQ(live.Feed(" "), "");
  EXPECT_EQ(live.Feed("done"), " \n\n  done");
  EXPECT_EQ(live.Finish(), "");
}
