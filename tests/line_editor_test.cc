#include "line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chars.h"

namespace {

// The keys in `bytes`, decoded as one read would deliver them, described one word each.
std::vector<std::string> Keys(std::string_view bytes, KeyDecoder& decoder) {
  static const char* const kNames[] = {
      "text",     "enter",      "eof",      "backspace", "delete", "left",   "right",  "home",
      "end",      "kill-start", "kill-end", "kill-word", "intr",   "quit",   "susp",   "ignored"};
  std::vector<std::string> keys;
  for (size_t at = 0; at < bytes.size();) {
    Key key;
    if (!decoder.Next(bytes.substr(at), true, &key)) {
      keys.push_back("incomplete");
      break;
    }
    std::string name = kNames[static_cast<int>(key.kind)];
    if (key.kind == Key::Kind::kText) {
      name += ":" + std::string(key.text);
    }
    keys.push_back(name);
    at += key.size;
  }
  return keys;
}

std::vector<std::string> Keys(std::string_view bytes) {
  KeyDecoder decoder;
  return Keys(bytes, decoder);
}

TEST(KeyDecoder, TellsEditingKeysFromTextAndIgnoresTheRest) {
  using V = std::vector<std::string>;
  static const struct {
    std::string_view bytes;
    V want;
  } kCases[] = {
      {"ab中", {"text:ab中"}},
      {"\x7f\x08", {"backspace", "backspace"}},
      {"\r\n", {"enter", "enter"}},
      {"\x1b[D\x1b[C\x1bOD\x1bOC\x02\x06", {"left", "right", "left", "right", "left", "right"}},
      {"\x1b[H\x1b[1~\x1b[7~\x1bOH\x01", {"home", "home", "home", "home", "home"}},
      {"\x1b[F\x1b[4~\x1b[8~\x1bOF\x05", {"end", "end", "end", "end", "end"}},
      {"\x1b[1;5D", {"left"}},  // Ctrl-Left
      {"\x1b[3~\x04", {"delete", "eof"}},
      {"\x15\x0b\x17", {"kill-start", "kill-end", "kill-word"}},
      // The terminal's signal keys come as keys: raw mode reads them, so the editor acts on them.
      {"\x03\x1c\x1a", {"intr", "quit", "susp"}},
      // Up, Down, Page Up, F1, F5, Insert, Alt-x, a lone Escape, Ctrl-G, Ctrl-T, Tab, Ctrl-V.
      {"\x1b[A\x1b[B\x1b[5~\x1bOP\x1b[15~\x1b[2~\x1bx", V(7, "ignored")},
      {"\x07\x14\t\x16\x1b", V(5, "ignored")},
      {"\x1b中x", {"ignored", "text:x"}},         // Alt with a character of several bytes
      {"\xc2\x85x", {"ignored", "text:x"}},       // a C1 control character
      {"a\xff\xe4\xb8", {"text:a\xff\xe4\xb8"}},  // malformed bytes are kept, a cut one at the end
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Keys(c.bytes), c.want);
  }
}

TEST(KeyDecoder, WaitsForTheRestOfAKeyUnlessTheInputIsFinal) {
  for (std::string_view start :
       {"\x1b", "\x1b[", "\x1b[20", "\x1bO", "\x1b\xe4", "\xe4\xb8", "\xf0"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(start)));
    KeyDecoder decoder;
    Key key;
    EXPECT_FALSE(decoder.Next(start, false, &key));
    EXPECT_TRUE(decoder.Next(start, true, &key));
    EXPECT_EQ(key.size, start.size());  // taken whole: as an ignored key, or as malformed text
  }
}

TEST(KeyDecoder, TakesAPasteAsTextWithLineBreaksAndTabsAsSpaces) {
  EXPECT_EQ(Keys("\x1b[200~one\r\ntwo\nthree\rfour\r\r\x07\x1b[A\tfive\x03\x1a\x1b[201~"),
            (std::vector<std::string>{"ignored", "text:one", "text: ", "ignored", "text:two",
                                      "text: ", "text:three", "text: ", "text:four", "text: ",
                                      "text: ", "ignored", "ignored", "text:[A", "text: ",
                                      "text:five", "ignored", "ignored", "ignored"}));
}

// A paste holding its own end marker, and the line breaks after it: until the terminal falls
// quiet they are the paste's, so nothing answers a question without a key press.
TEST(KeyDecoder, APastesBurstEndsOnlyWhenTheTerminalFallsQuiet) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.QuietLimit(), 0);
  EXPECT_EQ(Keys("\x1b[200~abc\x1b[201~\rINJECTED\r\n\x1b[201~\r", decoder),
            (std::vector<std::string>{"ignored", "text:abc", "ignored", "text: ", "text:INJECTED",
                                      "text: ", "ignored", "ignored", "text: "}));
  EXPECT_EQ(decoder.QuietLimit(), KeyDecoder::kBurstGap);
  decoder.Pause();
  EXPECT_EQ(decoder.QuietLimit(), 0);
  EXPECT_EQ(Keys("\r\x1b[D", decoder), (std::vector<std::string>{"enter", "left"}));

  // Without its end marker a paste lasts until the terminal has been quiet a while.
  EXPECT_EQ(Keys("\x1b[200~abc\r", decoder),
            (std::vector<std::string>{"ignored", "text:abc", "text: "}));
  EXPECT_EQ(decoder.QuietLimit(), KeyDecoder::kKeyWait);
  decoder.Pause();
  EXPECT_EQ(Keys("\r\x04", decoder), (std::vector<std::string>{"enter", "eof"}));
}

TEST(KeyDecoder, TakesTheTerminalsOwnSignalKeys) {
  KeyDecoder decoder(SignalKeys{0x18, 0, 0x19});  // stty intr ^X quit undef susp ^Y
  EXPECT_EQ(Keys("\x18\x19\x03\x1c\x1a", decoder),
            (std::vector<std::string>{"intr", "susp", "ignored", "ignored", "ignored"}));
  KeyDecoder none(SignalKeys{0, 0, 0});  // a terminal without signal keys: NUL is no key of them
  EXPECT_EQ(Keys(std::string_view("\0\x03", 2), none),
            (std::vector<std::string>{"ignored", "ignored"}));
}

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

TEST(LineBuffer, EditsAtTheCursorByWholeCharacters) {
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
      {"e\xcc\x81\x7f", "e|"},  // a combining mark goes on its own
      {"a\xff\x7f", "a|"},      // a malformed byte is one character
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

// Rows of `text` laid out `columns` wide, as the offsets where each row begins, and the end.
struct Laid {
  std::vector<size_t> starts;
  Cell end;
  bool full;
};
Laid LayOut(std::string_view text, size_t columns) {
  Layout layout(columns);
  layout.Update(text, 0);
  Laid laid{{}, layout.end(), layout.ends_full()};
  for (size_t row = 0; row <= layout.RowOf(text.size()); ++row) {
    laid.starts.push_back(layout.RowStart(row));
  }
  return laid;
}

TEST(Layout, WrapsAsATerminalDoes) {
  // Ten columns: "ab" and four wide characters fill the first row.
  Laid laid = LayOut("ab中中中中中", 10);
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 14}));
  EXPECT_EQ(laid.end, (Cell{1, 2}));
  // A wide character that does not fit in the last column goes to the next row.
  laid = LayOut("abcd中", 5);
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 4}));
  EXPECT_EQ(laid.end, (Cell{1, 2}));
  // A full last row puts the end at the start of the next one.
  laid = LayOut("abcde", 5);
  EXPECT_TRUE(laid.full);
  EXPECT_EQ(laid.end, (Cell{1, 0}));
  // A zero-width character after a full row stays with the character before it.
  laid = LayOut(
      "abcde\xcc\x81"
      "f",
      5);
  EXPECT_EQ(laid.starts, (std::vector<size_t>{0, 7}));
  EXPECT_EQ(laid.end, (Cell{1, 1}));
}

TEST(Layout, GivesEachOffsetItsCell) {
  const std::string text = "ab中cd";  // columns 4: "ab中" | "cd"
  Layout layout(4);
  layout.Update(text, 0);
  EXPECT_EQ(layout.CellOf(text, 0), (Cell{0, 0}));
  EXPECT_EQ(layout.CellOf(text, 2), (Cell{0, 2}));
  EXPECT_EQ(layout.CellOf(text, 5), (Cell{1, 0}));
  EXPECT_EQ(layout.CellOf(text, 6), (Cell{1, 1}));
  EXPECT_EQ(layout.CellOf(text, 7), (Cell{1, 2}));
}

// Relaying out from an edit gives the same rows as laying the whole text out afresh, whatever the
// edit: that is what lets a key redraw only from its row on.
TEST(Layout, RelaidOutFromAnEditMatchesAFreshLayout) {
  const std::string_view pieces[] = {"a", "中", "\xcc\x81", "bc", "\xff", "文字"};
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 2000; ++round) {
    const size_t columns = 1 + next(9);
    std::string text;
    for (uint32_t i = next(30); i > 0; --i) {
      text += pieces[next(std::size(pieces))];
    }
    Layout incremental(columns);
    incremental.Update(text, 0);
    // Cut the text at a character boundary and put something else there.
    size_t at = next(static_cast<uint32_t>(text.size() + 1));
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) {
      --at;
    }
    text = text.substr(0, at) + std::string(pieces[next(std::size(pieces))]) +
           text.substr(at + (at < text.size() ? DecodeRune(text.substr(at)).size : 0));
    incremental.Update(text, at);
    Layout fresh(columns);
    fresh.Update(text, 0);
    ASSERT_EQ(incremental.end(), fresh.end()) << testing::PrintToString(text) << " " << columns;
    for (size_t row = 0; row <= fresh.RowOf(text.size()); ++row) {
      ASSERT_EQ(incremental.RowStart(row), fresh.RowStart(row)) << testing::PrintToString(text);
    }
  }
}

}  // namespace
