#include "line_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "keys.h"

namespace {

// The answer and the cursor (as "|") after the keys in `bytes`, after the prompt "> ".
std::string Edit(std::string_view bytes) {
  LineBuffer buffer("> ");
  KeyDecoder decoder;
  for (size_t at = 0; at < bytes.size();) {
    Key key;
    EXPECT_TRUE(decoder.Next(bytes.substr(at), true, &key));
    buffer.Apply(key);
    at += key.size;
  }
  std::string shown(buffer.answer());
  shown.insert(buffer.cursor() - buffer.answer_start(), "|");
  return shown;
}

TEST(LineBuffer, EditsAtTheCursorByWholeClusters) {
  static const struct {
    std::string_view keys;
    std::string_view want;
  } kCases[] = {
      {"解析器\x7f器", "解析器|"},
      {"handle input\x1b[D\x1b[D\x1b[D\x1b[D\x1b[Dempty ", "handle empty |input"},
      {"abc\x01>\x05<", ">abc<|"},
      {"abc\x02\x02\x0b", "a|"},
      {"abc\x02\x15", "|c"},
      {"中文 第二词\x17X", "中文 X|"},
      {"one two  \x17", "one |"},
      {"ab\x02\x04", "a|"},  // Ctrl-D in an answer deletes under the cursor
      {"ab\x02\x1b[3~", "a|"},
      {"\x7f\x1b[D\x02\x01x", "x|"},  // nothing to take back, nowhere left of the start
      {"ab\x1b[C\x06\x04\x1b[3~", "ab|"},
      {"a\xff\x7f", "a|"},  // a malformed byte is one character
      // What a reader sees as one character is moved over and removed whole.
      {"e\u0301\x7f", "|"},
      {"e\u0301\x1b[DX", "X|e\u0301"},
      {"\u2764\uFE0F\x7f", "|"},
      {"\U0001F44D\U0001F3FD\x7f", "|"},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467\x7f", "|"},
      {"\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3\x1b[D\x1b[D\x04", "|\U0001F1E8\U0001F1F3"},
      {"\u1112\u1161\u11ABX\x1b[D\x1b[D\x1b[3~", "|X"},  // a Hangul syllable from its jamo
      {"ab\x1b[D\u0301", "a\u0301|b"},                   // a mark typed after a letter joins it
      // Typed where it joins what follows, the cursor goes past the cluster it made.
      {"\U0001F468\U0001F469\x1b[D\u200D", "\U0001F468\u200D\U0001F469|"},
      {"\U0001F1E8\x1b[D\U0001F1F3", "\U0001F1F3\U0001F1E8|"},
      // Malformed bytes that meet once what stood between them is gone make no control character.
      {"\xc2"
       "x\x85\x02\x7f",
       "|"},
      {std::string_view("\xc2\x00\x85", 3), "|"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    EXPECT_EQ(Edit(c.keys), c.want);
  }
}

TEST(LineBuffer, ReportsWhereTheTextChanged) {
  LineBuffer buffer("> ");
  Key text{Key::Kind::kText, 3, "abc"};
  EXPECT_EQ(buffer.Apply(text), 2u);
  EXPECT_EQ(buffer.Apply({Key::Kind::kLeft, 1, {}}), std::string::npos);
  EXPECT_EQ(buffer.Apply({Key::Kind::kBackspace, 1, {}}), 3u);
  EXPECT_EQ(buffer.Apply({Key::Kind::kKillToStart, 1, {}}), 2u);
  EXPECT_EQ(buffer.answer(), "c");
}

}  // namespace
