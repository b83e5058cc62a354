/*
 * Feeds terminal sequences, pasted text and broken UTF-8 through the filter for outside text and
 * checks what is left. Each row of one table is run whole through FromOutside, then through an
 * OutsideText in reads of 1, 2, 3 and 7 bytes, which must give the same text once its ends are
 * trimmed. A sequence or character cut between two reads is thus held to the result of an uncut
 * one.
 */
#include "outside_text.h"

#include <gtest/gtest.h>

#include <string>

#include "text.h"

namespace {

// What the door makes of `text` fed in pieces of `step` bytes, as a paste arrives in reads.
std::string InSteps(std::string_view text, size_t step) {
  OutsideText door;
  std::string out;
  std::string pending;
  // The bound takes in text.size() so that one pass is final: 4 bytes in steps of 2 give reads at
  // 0 and 2, neither final, then an empty one at 4 that is.
  for (size_t at = 0; at <= text.size(); at += step) {
    pending.append(text.substr(at, step));
    const bool final = at + step > text.size();
    OutsideText::Piece piece;
    // When Next returns false, the bytes stay in pending for the next read to add to. Append needs
    // the piece's bytes still in pending, so it comes before the erase.
    while (!pending.empty() && door.Next(pending, final, &piece)) {
      OutsideText::Append(pending, piece, &out);
      pending.erase(0, piece.size);
    }
  }
  return out;
}

// What outside text may bring into an answer, whole or in any steps.
TEST(FromOutside, KeepsWhatCanBeTypedAndDropsWhatControlsATerminal) {
  // A hex escape takes in every hex digit after it, so "\x1b" and "c" stand as separate literals:
  // in one literal they would be the single escape \x1bc.
  static const struct {
    const char* name;
    std::string in;
    std::string out;
  } kCases[] = {
      {"plain", "解析器 core", "解析器 core"},
      {"clipboard write, BEL", "a\x1b]52;c;aGVsbG8=\x07z", "az"},
      {"clipboard write, ST", "a\x1b]52;c;aGVsbG8=\x1b\\z", "az"},
      {"screen and scrollback clear", "\x1b[2J\x1b[3J\x1b[Hscope", "scope"},
      {"link", "\x1b]8;;https://x.example/\x1b\\click\x1b]8;;\x1b\\", "click"},
      {"colour", "\x1b[31;1mred\x1b[0m", "red"},
      {"private mode", "\x1b[?1049hx", "x"},
      {"DCS, SOS, PM, APC", "\x1bPq#0\x1b\\a\x1bXs\x1b\\b\x1b^p\x1b\\c\x1b_a\x1b\\d", "abcd"},
      {"reset and other ESC sequences",
       "\x1b"
       "c\x1b(Bx\x1b#8y\x1b"
       "7z",
       "xyz"},
      {"C1 CSI",
       "a\xc2\x9b"
       "2Jb",
       "ab"},
      {"C1 OSC up to C1 ST",
       "a\xc2\x9d"
       "0;title\xc2\x9c"
       "b",
       "ab"},
      {"string ended by CAN",
       "a\x1b]0;t\x18"
       "b",
       "ab"},
      {"string ended by a new sequence", "a\x1b]0;t\x1b[1mb", "ab"},
      {"C0 and DEL", "a\x07\x08\x7f\x01z", "az"},
      {"C1 controls",
       "a\xc2\x80\xc2\x9a"
       "z",
       "az"},
      {"line breaks and tabs", "a\r\nb\nc\rd\te\vf\fg", "a b c d e f g"},
      {"NEL, LS, PS",
       "a\xc2\x85"
       "b\u2028"
       "c\u2029"
       "d",
       "a b c d"},
      {"bidi override and isolates", "a\u202Eb\u2066c\u2069d\u202Ae", "abcde"},
      {"zero-width space, word joiner, BOM, soft hyphen", "a\u200Bb\u2060c\uFEFFd\u00ADe", "abcde"},
      {"bidi marks", "a\u200Eb\u200Fc\u061Cd", "abcd"},
      {"joiners inside a cluster stay", "👨\u200D👩 می\u200Cخواهم", "👨\u200D👩 می\u200Cخواهم"},
      {"malformed bytes, each one replaced",
       "a\xff"
       "b\xe7\xbc"
       "c\xc0\xaf",
       "a\uFFFDb\uFFFD\uFFFDc\uFFFD\uFFFD"},
      {"lone ESC at the end", "ab\x1b", "ab"},
      {"unterminated string", "ab\x1b]52;c;AAAA", "ab"},
      {"white space at the ends", " \t\n 范围\r\n", "范围"},
      {"nothing left", "\x1b[2J\u200B\x07", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FromOutside(c.in), c.out);
    for (size_t step : {1, 2, 3, 7}) {
      SCOPED_TRACE(step);
      // InSteps leaves blanks at the ends, which FromOutside drops, so they are trimmed before
      // comparing.
      EXPECT_EQ(std::string(TrimSpace(InSteps(c.in, step))), c.out);
    }
  }
}

}  // namespace
