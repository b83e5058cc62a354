#include "graphemes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "chars.h"

namespace {

const char* const kBreakTest[] = {
#include "grapheme_break_test.inc"
};

std::string Utf8(char32_t r) {
  std::string s;
  if (r < 0x80) {
    s += static_cast<char>(r);
  } else if (r < 0x800) {
    s += static_cast<char>(0xC0 | (r >> 6));
    s += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    s += static_cast<char>(0xE0 | (r >> 12));
    s += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (r >> 18));
    s += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (r & 0x3F));
  }
  return s;
}

// A case of the test file as text and the offsets where its clusters end.
struct BreakCase {
  std::string text;
  std::vector<size_t> ends;
};

BreakCase Parse(const std::string& line) {
  BreakCase c;
  std::istringstream in(line);
  for (std::string token; in >> token;) {
    if (token == "÷") {
      if (!c.text.empty()) {
        c.ends.push_back(c.text.size());
      }
    } else if (token != "×") {
      c.text += Utf8(static_cast<char32_t>(std::stoul(token, nullptr, 16)));
    }
  }
  return c;
}

TEST(Graphemes, EveryCaseOfUnicodesBreakTest) {
  ASSERT_GT(std::size(kBreakTest), 1000u);
  for (const char* line : kBreakTest) {
    SCOPED_TRACE(line);
    const BreakCase c = Parse(line);
    std::vector<size_t> ends;
    for (size_t pos = 0; pos < c.text.size(); pos = ends.back()) {
      ends.push_back(ClusterEnd(c.text, pos));
    }
    EXPECT_EQ(ends, c.ends);
    // Backwards, from each boundary and from within each cluster, the same clusters.
    size_t start = 0;
    for (size_t end : c.ends) {
      for (size_t at = start + 1; at <= end; ++at) {
        if (at == end || DecodeRune(std::string_view(c.text).substr(at)).value != kInvalidRune) {
          EXPECT_EQ(ClusterStart(c.text, 0, at), start) << "from " << at;
        }
      }
      start = end;
    }
  }
}

TEST(Graphemes, WhatTheEditorMeetsMostAreClustersAsAReaderSeesThem) {
  static const struct {
    const char* text;
    std::vector<std::string> clusters;
  } kCases[] = {
      {"e\u0301X", {"e\u0301", "X"}},
      {"\u2764\uFE0F!", {"\u2764\uFE0F", "!"}},
      {"\U0001F44D\U0001F3FD\U0001F44D", {"\U0001F44D\U0001F3FD", "\U0001F44D"}},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467X",
       {"\U0001F468\u200D\U0001F469\u200D\U0001F467", "X"}},
      {"\U0001F1E8\U0001F1F3\U0001F1E8", {"\U0001F1E8\U0001F1F3", "\U0001F1E8"}},
      {"\u1112\u1161\u11AB\u1100", {"\u1112\u1161\u11AB", "\u1100"}},  // 한 from jamo, then ᄀ
      {"中文\u201C", {"中", "文", "\u201C"}},
      {"a\xff\xfe"
       "b",
       {"a", "\xff", "\xfe", "b"}},                    // malformed bytes stand alone
      {"\xe4\xb8\u0301", {"\xe4", "\xb8", "\u0301"}},  // a mark after one does not join it
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    const std::string_view text = c.text;
    std::vector<std::string> clusters;
    for (size_t pos = 0; pos < text.size();) {
      const size_t end = ClusterEnd(text, pos);
      clusters.emplace_back(text.substr(pos, end - pos));
      EXPECT_EQ(ClusterStart(text, 0, end), pos);
      pos = end;
    }
    EXPECT_EQ(clusters, c.clusters);
  }
}

TEST(Graphemes, NeverLooksBeforeTheFloor) {
  // The floor is a boundary even where the characters would join across it.
  EXPECT_EQ(ClusterStart("e\u0301\u0301", 1, 5), 1u);
  EXPECT_EQ(ClusterStart("\U0001F1E8\U0001F1F3\U0001F1E8", 4, 12), 4u);  // paired anew
}

// The common beginning never ends inside a character or a cluster, in any of the texts.
TEST(CommonClusterPrefix, EndsOnABoundaryOfEveryText) {
  static const struct {
    std::vector<std::string_view> texts;
    std::string_view common;
  } kCases[] = {
      {{"parser", "pager"}, "pa"},
      {{"编辑器", "编译"}, "编"},           // 辑 and 译 share their first byte
      {{"测试", "构建"}, ""},               // 测 and 构 too
      {{"e\u0301t\u00e9", "e\u0302"}, ""},  // the same e, with two different marks
      {{"👍🏽x", "👍🏿x"}, ""},     // one emoji, two skin tones
      {{"🇨🇳a", "🇨🇳b"}, "🇨🇳"},
      {{"same", "same"}, "same"},
      {{"only"}, "only"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.texts));
    EXPECT_EQ(std::string_view(c.texts[0]).substr(0, CommonClusterPrefix(c.texts)), c.common);
  }
}

}  // namespace
