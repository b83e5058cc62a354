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

// The keys readline's users reach for: words (Chinese and Latin apart), the kill ring, undo and
// transposing, each by whole clusters.
TEST(LineBuffer, WordsKillRingUndoAndTranspose) {
  static const struct {
    std::string_view keys;
    std::string_view want;
  } kCases[] = {
      // Alt-B, Alt-F, Ctrl-Left, Ctrl-Right: a word is a run of letters and digits of one kind;
      // Han, kana and hangul runs are words apart from Latin ones.
      {"修复 parser的bug\x1b"
       "b",
       "修复 parser的|bug"},
      {"修复 parser的bug\x1b"
       "b\x1b"
       "b",
       "修复 parser|的bug"},
      {"修复 parser的bug\x1b"
       "b\x1b"
       "b\x1b"
       "b\x1b"
       "b",
       "|修复 parser的bug"},
      {"中文abc, def\x01\x1b"
       "f",
       "中文|abc, def"},
      {"中文abc, def\x01\x1b"
       "f\x1b"
       "f\x1b"
       "f",
       "中文abc, def|"},
      {"one two3\x1b[1;5D\x1b[1;5D\x1b[1;5C", "one| two3"},
      {"ひらがなカタカナ漢字\x1b[1;3D", "ひらがなカタカナ|漢字"},
      // Alt-D and Alt-Backspace remove a word after or before the cursor.
      {"中文 English\x01\x1b"
       "d",
       "| English"},
      {"fix 中文。\x1b\x7f", "fix |"},
      // Ctrl-Y puts back what was last removed; removals in a row join; Alt-Y goes round the ring.
      {"abc def\x17\x17\x19", "abc def|"},
      {"one\x15two\x15\x19\x1by", "one|"},
      {"one\x15two\x15\x19\x1by\x1by", "two|"},
      {"ab\x15\x1by", "|"},  // Alt-Y only after a yank
      {"abc def\x02\x02\x02\x0b\x01\x19", "def|abc "},
      // Ctrl-_ undoes step by step: a run of typing is one step, a paste is one, back to empty.
      {"abc def\x1f", "|"},
      {"abc\x02X\x1f", "ab|c"},
      {"abc\x7f\x7f\x1f\x1f", "abc|"},
      {"a\x02"
       "b\x02"
       "c\x1f\x1f\x1f\x1f",
       "|"},
      {"abc\x15\x19\x1f", "|"},
      // Ctrl-T swaps the clusters before the cursor at the end, and around it elsewhere.
      {"ab\x14", "ba|"},
      {"abc\x02\x14", "acb|"},
      {"中文\x14", "文中|"},
      {"e\u0301x\x14", "xe\u0301|"},
      {"a\x14", "a|"},
      {"ab\x01\x14", "|ab"},
      {"\x85\xc2\x14", "|"},  // malformed bytes swapped into a control character: dropped
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    EXPECT_EQ(Edit(c.keys), c.want);
  }
}

// A paste, however many keys it came in, is one undo step; typing right after it is another.
// Alt-U, Alt-L, Alt-C and Alt-T as readline has them: from the cursor to the end of the word at
// or after it, the cursor then past it; letters without case (Chinese) as they were.
TEST(LineBuffer, WordCaseAndTransposeWords) {
  static const struct {
    std::string_view keys;
    std::string_view want;
  } kCases[] = {
      {"fix the parser\x01\x1b"
       "c",
       "Fix| the parser"},
      {"fix the parser\x01\x1bu\x1bu", "FIX THE| parser"},
      {"FIX The\x01\x1bl\x1bl", "fix the|"},
      {"hELLO\x01\x1b"
       "c",
       "Hello|"},
      {"abcDEF\x02\x02\x02\x1b"
       "c",
       "abcDef|"},                                      // from the cursor, inside a word
      {"  straße été\x01\x1bu\x1bu", "  STRAßE ÉTÉ|"},  // ß has no one-character capital
      {"修复 parser\x01\x1bu", "修复| parser"},
      {"修复 parser\x01\x1bu\x1bu", "修复 PARSER|"},
      {"πόλη\x01\x1bu", "ΠΌΛΗ|"},
      {"\x1bu", "|"},
      {"one two\x1bt", "two one|"},  // at the end: the last two words
      {"one two three\x1b[D\x1b[D\x1b[D\x1bt", "one three two|"},
      {"one, two\x01\x1b"
       "f\x1bt",
       "two, one|"},
      {"one\x1bt", "one|"},
      {"中文 parser\x1bt", "parser 中文|"},
      {"one two\x1bt\x1f", "one two|"},  // undone as one edit
      {"hello\x01\x1bu\x1f", "|hello"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    EXPECT_EQ(Edit(c.keys), c.want);
  }
}

TEST(LineBuffer, APasteIsOneUndoStep) {
  LineBuffer buffer("> ");
  buffer.Apply({Key::Kind::kText, 2, "ab"});
  Key pasted{Key::Kind::kText, 6, "pasted"};
  pasted.pasted = true;
  Key dropped{Key::Kind::kIgnored, 1, {}};
  dropped.pasted = true;
  Key space{Key::Kind::kText, 1, " "};
  space.pasted = true;
  buffer.Apply({Key::Kind::kIgnored, 6, {}});  // the paste's start marker
  for (const Key& key : {pasted, space, dropped, pasted}) {
    buffer.Apply(key);
  }
  buffer.Apply({Key::Kind::kIgnored, 6, {}});  // its end marker
  buffer.Apply({Key::Kind::kText, 1, "!"});
  EXPECT_EQ(buffer.answer(), "abpasted pasted!");
  buffer.Apply({Key::Kind::kUndo, 1, {}});
  EXPECT_EQ(buffer.answer(), "abpasted pasted");
  buffer.Apply({Key::Kind::kUndo, 1, {}});
  EXPECT_EQ(buffer.answer(), "ab");
  EXPECT_EQ(buffer.cursor(), buffer.answer_start() + 2);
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
