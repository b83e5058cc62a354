#include "keys.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The keys in `bytes`, decoded as one read would deliver them, described one word each.
std::vector<std::string> Keys(std::string_view bytes, KeyDecoder& decoder) {
  static const char* const kNames[] = {"text",
                                       "enter",
                                       "eof",
                                       "backspace",
                                       "delete",
                                       "left",
                                       "right",
                                       "home",
                                       "end",
                                       "kill-start",
                                       "kill-end",
                                       "kill-word",
                                       "word-left",
                                       "word-right",
                                       "kill-word-left",
                                       "kill-word-right",
                                       "yank",
                                       "yank-pop",
                                       "undo",
                                       "transpose",
                                       "upcase-word",
                                       "downcase-word",
                                       "capitalize-word",
                                       "transpose-words",
                                       "up",
                                       "down",
                                       "tab",
                                       "clear",
                                       "intr",
                                       "quit",
                                       "susp",
                                       "report",
                                       "attributes",
                                       "mode",
                                       "version",
                                       "ignored"};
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
    } else if (key.kind == Key::Kind::kCursorReport) {
      name += ":" + std::to_string(key.reply.column);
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
      {"\x1b[1;2D", {"left"}},  // Shift-Left
      // Words: Alt-B, Alt-F, Ctrl-Left, Ctrl-Right, Alt-Left, Alt-Right; Alt-D, Alt-Backspace.
      {"\x1b"
       "b\x1b"
       "f\x1b[1;5D\x1b[1;5C\x1b[1;3D\x1b[1;3C",
       {"word-left", "word-right", "word-left", "word-right", "word-left", "word-right"}},
      {"\x1b"
       "d\x1b\x7f\x1b\x08",
       {"kill-word-right", "kill-word-left", "kill-word-left"}},
      {"\x1bOd\x1bOc", {"word-left", "word-right"}},  // rxvt's Ctrl-Left and Ctrl-Right
      {"\x19\x1by\x1f\x14", {"yank", "yank-pop", "undo", "transpose"}},
      {"\x1bu\x1bl\x1b"
       "c\x1bt",
       {"upcase-word", "downcase-word", "capitalize-word", "transpose-words"}},
      {"\x1b[3~\x04", {"delete", "eof"}},
      {"\x15\x0b\x17", {"kill-start", "kill-end", "kill-word"}},
      // The terminal's signal keys come as keys: raw mode reads them, so the editor acts on them.
      {"\x03\x1c\x1a", {"intr", "quit", "susp"}},
      {"\x1b[A\x1b[B\x1bOA\x1bOB\t\x0c", {"up", "down", "up", "down", "tab", "clear"}},
      // Page Up, F1, F5, Insert, Alt-x, a lone Escape, Ctrl-G, Ctrl-V.
      {"\x1b[5~\x1bOP\x1b[15~\x1b[2~\x1bx", V(5, "ignored")},
      {"\x07\x16\x1b", V(3, "ignored")},
      {"\x1b中x", {"ignored", "text:x"}},         // Alt with a character of several bytes
      {"\xc2\x85x", {"ignored", "text:x"}},       // a C1 control character
      {"a\xff\xe4\xb8", {"text:a\xff\xe4\xb8"}},  // malformed bytes are kept, a cut one at the end
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Keys(c.bytes), c.want);
  }
}

// Keys as today's terminals send them with their modifiers: kitty's keyboard protocol (CSI code ;
// modifiers u, as VS Code's terminal sends when a program leaves it on), xterm's modifyOtherKeys
// (CSI 27 ; modifiers ; code ~), Alt before a sequence (rxvt, iTerm) and Ctrl-Left as ESC [ 5 D.
// Read whole however a slow link splits them; an unknown one is no key, never text.
TEST(KeyDecoder, ReadsKeysWithModifiersInEveryFormWhereverTheyAreSplit) {
  static const struct {
    std::string_view bytes;
    const char* want;
  } kCases[] = {
      {"\x1b[13u", "enter"},
      {"\x1b[13;2u", "enter"},   // Shift-Enter
      {"\x1b[57414u", "enter"},  // the keypad's
      {"\x1b[99;5u", "intr"},    // Ctrl-C
      {"\x1b[99;69u", "intr"},   // with Caps Lock on
      {"\x1b[97;5u", "home"},    // Ctrl-A
      {"\x1b[117;5u", "kill-start"},
      {"\x1b[122;5u", "susp"},
      {"\x1b[100;5u", "eof"},
      {"\x1b[47;5u", "undo"},  // Ctrl-/
      {"\x1b[9u", "tab"},
      {"\x1b[127u", "backspace"},
      {"\x1b[127;3u", "kill-word-left"},   // Alt-Backspace
      {"\x1b[98;3u", "word-left"},         // Alt-B
      {"\x1b[100;3u", "kill-word-right"},  // Alt-D
      {"\x1b[27u", "ignored"},             // Escape
      {"\x1b[97u", "ignored"},             // a plain letter as a code: no key, and no text either
      {"\x1b[99;7u", "ignored"},           // Ctrl-Alt-C
      {"\x1b[99:67;5:1u", "intr"},         // with kitty's sub-fields
      {"\x1b[27;5;99~", "intr"},           // modifyOtherKeys
      {"\x1b[27;2;13~", "enter"},
      {"\x1b[27;3;102~", "word-right"},
      {"\x1b[27;5;109~", "enter"},  // Ctrl-M
      {"\x1b\x1b[D", "word-left"},  // Alt-Left, Alt-Right
      {"\x1b\x1b[C", "word-right"},
      {"\x1b\x1bOD", "word-left"},
      {"\x1b\x1b[A", "up"},
      {"\x1b[5D", "word-left"},  // Ctrl-Left, Ctrl-Right
      {"\x1b[5C", "word-right"},
      {"\x1b[1;5D", "word-left"},
      {"\x1b[1;6C", "word-right"},  // Ctrl-Shift-Right
      {"\x1b[1;3D", "word-left"},
      {"\x1b[1;65D", "left"},  // Caps Lock alone
      {"\x1b[3;5~", "delete"},
      {"\x1b[?62;22c", "attributes"},  // the terminal's own answers: device attributes,
      {"\x1b[?2026;2$y", "mode"},      // a mode's state,
      {"\x1b[>0;276;0c", "version"},   // which terminal it is,
      {"\x1b[?1u", "ignored"},         // kitty's flags
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(Keys(c.bytes), std::vector<std::string>{c.want});
    for (size_t cut = 1; cut < c.bytes.size(); ++cut) {
      // The first part alone, then with the rest: one key.
      KeyDecoder decoder;
      Key key;
      EXPECT_FALSE(decoder.Next(c.bytes.substr(0, cut), false, &key)) << cut;
      std::vector<std::string> keys = Keys(c.bytes, decoder);
      EXPECT_EQ(keys, std::vector<std::string>{c.want}) << cut;
    }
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
                                      "text: ", "text:three", "text: ", "text:four",
                                      "text: ", "text: ", "ignored", "ignored", "ignored",
                                      "text: ", "text:five", "ignored", "ignored", "ignored"}));
}

// A paste is outside text: escape sequences go whole, payloads and all, bidi controls and
// malformed bytes never come in, wherever the reads split it.
TEST(KeyDecoder, TakesAPasteThroughTheDoorForOutsideText) {
  const std::string paste =
      "\x1b[200~a\x1b]52;c;aGVsbG8=\x07"
      "b\x1b[2J\x1b[3Jc\xc2\x9b"
      "2Jd\u202Ee\xff"
      "f\x1b[201~";
  for (size_t step : {paste.size(), size_t{1}, size_t{3}}) {
    SCOPED_TRACE(step);
    KeyDecoder decoder;
    std::string text;
    std::string pending;
    for (size_t at = 0; at < paste.size(); at += step) {
      pending += paste.substr(at, step);
      Key key;
      while (!pending.empty() && decoder.Next(pending, at + step >= paste.size(), &key)) {
        if (key.kind == Key::Kind::kText) {
          text += key.text;
        } else {
          EXPECT_EQ(key.kind, Key::Kind::kIgnored);
        }
        pending.erase(0, key.size);
      }
    }
    EXPECT_EQ(text, "abcde\uFFFDf");
  }
}

// In the burst after a paste's end marker, Enter in every form still belongs to the paste, and
// every other key is a key: a paste cannot answer a question, and keys typed at once are not lost.
TEST(KeyDecoder, InThePastesTailEnterInEveryFormIsASpaceAndOtherKeysAreKeys) {
  static const struct {
    const char* name;
    const char* tail;
    std::vector<std::string> keys;
  } kCases[] = {
      {"CR LF", "\r\n", {"text: ", "ignored"}},
      {"kitty's Enter", "\x1b[13u", {"text: "}},
      {"kitty's Ctrl-Enter, with an event type", "\x1b[13;5:1u", {"text: "}},
      {"kitty's keypad Enter", "\x1b[57414u", {"text: "}},
      {"modifyOtherKeys Enter", "\x1b[27;1;13~", {"text: "}},
      {"modifyOtherKeys Shift-Enter", "\x1b[27;2;13~", {"text: "}},
      {"the keypad's Enter", "\x1bOM", {"text: "}},
      {"Backspace, Ctrl-W, Ctrl-U", "\x7f\x17\x15", {"backspace", "kill-word", "kill-start"}},
      {"kitty's Backspace and Ctrl-C", "\x1b[127u\x1b[99;5u", {"backspace", "intr"}},
      {"a letter, Left, then Enter", "x\x1b[D\r", {"text:x", "left", "text: "}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<std::string> keys = Keys(std::string("\x1b[200~p\x1b[201~") + c.tail, decoder);
    keys.erase(keys.begin(), keys.begin() + 3);
    EXPECT_EQ(keys, c.keys);
  }
}

// A paste holding its own end marker, and the line breaks after it: until the terminal falls
// quiet they are the paste's, so nothing answers a question without a key press.
TEST(KeyDecoder, APastesBurstEndsOnlyWhenTheTerminalFallsQuiet) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.QuietLimit(), 0);
  EXPECT_EQ(Keys("\x1b[200~abc\x1b[201~\rINJECTED\r\n\x1b[201~\r", decoder),
            (std::vector<std::string>{"ignored", "text:abc", "ignored", "text: ", "text:INJECTED",
                                      "text: ", "ignored", "ignored", "text: "}));
  EXPECT_EQ(decoder.QuietLimit(), KeyDecoder::kPasteTailGap);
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

// The terminal's answer about its cursor is never text: not between keys, not inside a paste.
TEST(KeyDecoder, TakesCursorReportsOutWhereverTheyCome) {
  KeyDecoder decoder;
  EXPECT_EQ(Keys("a\x1b[12;34Rb", decoder),
            (std::vector<std::string>{"text:a", "report:34", "text:b"}));
  EXPECT_EQ(Keys("\x1b[200~x\x1b[3;7Ry\x1b[201~", decoder),
            (std::vector<std::string>{"ignored", "text:x", "report:7", "text:y", "ignored"}));
}

}  // namespace
