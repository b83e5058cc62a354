// The line editor's keys: any bytes a terminal may send, cut into reads anywhere, with the terminal
// falling quiet between some of them (which ends a paste's burst), leave an answer
// without a control character, a cursor on a cluster boundary inside it, and a layout that,
// relaid out only from each edit, matches one made afresh. The terminal's cursor reports, coming
// between any two reads where no key is half read, change nothing in the answer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chars.h"
#include "fuzz_check.h"
#include "graphemes.h"
#include "keys.h"
#include "layout.h"
#include "line_buffer.h"
#include "line_editor.h"
#include "widths.h"

namespace {

struct Outcome {
  std::string line;
  size_t cursor;
};

Outcome Edit(std::string_view bytes, size_t columns, size_t cut, bool reports) {
  LineBuffer buffer("提示: ");
  KeyDecoder decoder;
  TerminalWidths widths;
  widths.Learn("\u201C", 2);
  Layout layout(columns, widths, buffer.answer_start());
  layout.Update(buffer.line(), 0);
  std::string pending;
  for (size_t at = 0; at <= bytes.size(); at += cut) {
    const bool final = at >= bytes.size();
    pending.append(bytes.substr(at, cut));
    size_t used = 0;
    Key key;
    while (used < pending.size() &&
           decoder.Next(std::string_view(pending).substr(used), final, &key)) {
      FUZZ_CHECK(key.size > 0 && used + key.size <= pending.size());
      used += key.size;
      if (key.kind == Key::Kind::kEnter) {
        continue;
      }
      const size_t changed = buffer.Apply(key);
      if (changed != std::string::npos) {
        layout.Update(buffer.line(), changed);
      }
    }
    FUZZ_CHECK(!final || used == pending.size());  // at the end, every byte is some key
    pending.erase(0, used);
    // A read whose last byte has the top bit set stands for a pause after it, as the editor makes
    // one when nothing is pending.
    if (pending.empty() && at < bytes.size() &&
        (static_cast<unsigned char>(bytes[std::min(at + cut, bytes.size()) - 1]) & 0x80) != 0) {
      decoder.Pause();
    }
    if (reports && pending.empty()) {
      const std::string_view report = "\x1b[12;34R";
      FUZZ_CHECK(decoder.Next(report, false, &key) && key.size == report.size() &&
                 key.kind == Key::Kind::kCursorReport && key.reply.column == 34);
    }
  }
  // Undone step by step, every edit goes back to the empty answer.
  LineBuffer undone = buffer;
  Key undo;
  undo.kind = Key::Kind::kUndo;
  undo.size = 1;
  for (size_t i = 0; i <= bytes.size() + 1 && undone.Apply(undo) != std::string::npos; ++i) {
  }
  FUZZ_CHECK(undone.answer().empty());
  Layout fresh(columns, widths, buffer.answer_start());
  fresh.Update(buffer.line(), 0);
  FUZZ_CHECK(fresh.end() == layout.end());
  for (size_t row = 0; row <= fresh.RowOf(buffer.line().size()); ++row) {
    FUZZ_CHECK(fresh.RowStart(row) == layout.RowStart(row));
  }
  return {buffer.line(), buffer.cursor()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) {
    return 0;
  }
  // The first byte chooses the terminal's width and where the reads are cut.
  const size_t columns = 1 + data[0] % 40;
  const size_t cut = 1 + data[0] / 40;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome plain = Edit(bytes, columns, cut, false);
  // The whole editor, with the type question's choices for Up, Down and Tab, on the same bytes:
  // nothing it draws or lists puts a control character into the answer.
  {
    static constexpr std::string_view kChoices[] = {"feat", "fix", "docs", "style"};
    TerminalHabits terminal;
    Editor editor("提示: ", SignalKeys{}, terminal, kChoices);
    // A few rows, so that answers taller than the screen are drawn through its window.
    editor.Show({columns, 2 + cut % 5}, true);
    std::string pending;
    for (size_t at = 0; at <= bytes.size(); at += cut) {
      pending.append(bytes.substr(at, cut));
      while (editor.Feed(&pending, at >= bytes.size()) != Editor::Event::kMore) {
      }
      if (editor.AnswerWait() >= 0) {
        editor.NoAnswer();
      }
      (void)editor.TakeOutput();
    }
    for (std::string_view rest = editor.answer(); !rest.empty();) {
      const Rune r = DecodeRune(rest);
      FUZZ_CHECK(r.value == kInvalidRune || !IsControl(r.value));
      rest.remove_prefix(r.size);
    }
  }
  const Outcome reported = Edit(bytes, columns, cut, true);
  FUZZ_CHECK(plain.line == reported.line && plain.cursor == reported.cursor);

  // No control character in the answer; malformed bytes may stay, as they came.
  const std::string_view line = plain.line;
  const size_t start = std::string_view("提示: ").size();
  const std::string_view answer = line.substr(start);
  for (std::string_view rest = answer; !rest.empty();) {
    const Rune r = DecodeRune(rest);
    FUZZ_CHECK(r.value == kInvalidRune ||
               !(r.value < 0x20 || (r.value >= 0x7F && r.value <= 0x9F)));
    rest.remove_prefix(r.size);
  }
  // The cursor is inside the answer, at the end of some cluster.
  FUZZ_CHECK(plain.cursor >= start && plain.cursor <= line.size());
  size_t boundary = start;
  while (boundary < plain.cursor) {
    boundary = ClusterEnd(line, boundary);
  }
  FUZZ_CHECK(boundary == plain.cursor);
  return 0;
}
