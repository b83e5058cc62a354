// Outside text: whatever bytes a repository's history or a paste holds, what comes through the door
// (whole, or in reads cut anywhere) and every earlier answer the history parser gives is UTF-8
// with no control character, no bidi control and no character that stands alone undrawn; the
// history's answers are never empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "chars.h"
#include "fuzz_check.h"
#include "graphemes.h"
#include "history.h"
#include "outside_text.h"
#include "text.h"

namespace {

void CheckAnswerText(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const Rune r = DecodeRune(text.substr(pos));
    FUZZ_CHECK(r.value != kInvalidRune);
    FUZZ_CHECK(!IsControl(r.value));
    FUZZ_CHECK(r.value == ' ' || !StandsAlone(r.value));
    FUZZ_CHECK(!(r.value >= 0x202A && r.value <= 0x202E) &&
               !(r.value >= 0x2066 && r.value <= 0x2069));
    pos += r.size;
  }
}

// The door fed in reads of `cut` bytes, as a paste comes.
std::string InReads(std::string_view bytes, size_t cut) {
  OutsideText door;
  std::string out;
  std::string pending;
  for (size_t at = 0; at <= bytes.size(); at += cut) {
    const bool final = at + cut > bytes.size();
    pending.append(bytes.substr(at, cut));
    OutsideText::Piece piece;
    while (!pending.empty() && door.Next(pending, final, &piece)) {
      FUZZ_CHECK(piece.size > 0 && piece.size <= pending.size());
      OutsideText::Append(pending, piece, &out);
      pending.erase(0, piece.size);
    }
    FUZZ_CHECK(!final || pending.empty());
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  const size_t cut = 1 + data[0] % 7;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string whole = FromOutside(bytes);
  CheckAnswerText(whole);
  const std::string read = InReads(bytes, cut);
  CheckAnswerText(read);
  FUZZ_CHECK(TrimSpace(read) == whole);

  const EarlierAnswers answers = ParseHistory(bytes);
  for (const auto& field : answers.recent) {
    for (const std::string& answer : field) {
      FUZZ_CHECK(!answer.empty());
      CheckAnswerText(answer);
    }
  }
  for (const std::string& answer : answers.head) {
    CheckAnswerText(answer);
  }
  for (const std::string& scope : answers.scopes_by_use) {
    CheckAnswerText(scope);
  }
  return 0;
}
