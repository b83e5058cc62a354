#include "keys.h"

#include <cstdlib>
#include <string>

#include "chars.h"

namespace {

using Kind = Key::Kind;

// A code the terminal sends and the key it means.
template <typename Code>
struct Binding {
  Code code;
  Kind kind;
};

// The key `code` means in `table`, or kIgnored.
template <typename Code, size_t N>
Kind Find(const Binding<Code> (&table)[N], Code code) {
  for (const Binding<Code>& entry : table) {
    if (entry.code == code) {
      return entry.kind;
    }
  }
  return Kind::kIgnored;
}

// The final letters of a CSI or SS3 sequence that mean a key here; with Ctrl or Alt held (the
// modifier parameter 3, 5 or 7, as in ESC [ 1 ; 5 D), the arrows move by word.
Kind LetterKey(char last, int modifier = 1) {
  const bool word = modifier == 3 || modifier == 5 || modifier == 7;
  if (word && (last == 'C' || last == 'D')) {
    return last == 'C' ? Kind::kWordRight : Kind::kWordLeft;
  }
  static constexpr Binding<char> kLetters[] = {{'A', Kind::kUp},    {'B', Kind::kDown},
                                               {'C', Kind::kRight}, {'D', Kind::kLeft},
                                               {'H', Kind::kHome},  {'F', Kind::kEnd}};
  return Find(kLetters, last);
}

// The numbers of a CSI ... ~ sequence that mean a key here.
Kind TildeKey(int number) {
  static constexpr Binding<int> kNumbers[] = {
      {1, Kind::kHome}, {7, Kind::kHome}, {4, Kind::kEnd}, {8, Kind::kEnd}, {3, Kind::kDelete}};
  return Find(kNumbers, number);
}

// The control bytes that are editing keys.
Kind ControlKey(unsigned char b) {
  static constexpr Binding<unsigned char> kControls[] = {
      {'\r', Kind::kEnter},     {'\n', Kind::kEnter},       {0x01, Kind::kHome},
      {0x02, Kind::kLeft},      {0x04, Kind::kEndOfInput},  {0x05, Kind::kEnd},
      {0x06, Kind::kRight},     {0x08, Kind::kBackspace},   {0x7F, Kind::kBackspace},
      {0x0B, Kind::kKillToEnd}, {0x15, Kind::kKillToStart}, {0x17, Kind::kKillWord},
      {'\t', Kind::kTab},       {0x0C, Kind::kClearScreen}, {0x19, Kind::kYank},
      {0x1F, Kind::kUndo},      {0x14, Kind::kTranspose},
  };
  return Find(kControls, b);
}

// The keys that Alt (sent as Escape before the key) makes editing keys.
Kind AltKey(char c) {
  static constexpr Binding<char> kAlts[] = {
      {'b', Kind::kWordLeft},        {'f', Kind::kWordRight},     {'d', Kind::kKillWordRight},
      {'\x7f', Kind::kKillWordLeft}, {'\b', Kind::kKillWordLeft}, {'y', Kind::kYankPop},
  };
  return Find(kAlts, c);
}

constexpr int kPasteStart = 200;
constexpr int kPasteEnd = 201;

// The length of the run of text at the start of `in`: characters that are no control, and
// malformed bytes, which are kept as they came. It stops before a character that may still be
// arriving, unless `final`.
size_t TextRun(std::string_view in, bool final) {
  size_t pos = 0;
  while (pos < in.size()) {
    const std::string_view rest = in.substr(pos);
    if (!final && IsIncompleteRune(rest)) {
      break;
    }
    const Rune r = DecodeRune(rest);
    if (r.value != kInvalidRune && IsControl(r.value)) {
      break;
    }
    pos += r.size;
  }
  return pos;
}

}  // namespace

int KeyDecoder::QuietLimit() const {
  switch (paste_) {
    case Paste::kInside:
      return kKeyWait;
    case Paste::kTail:
      return kBurstGap;
    case Paste::kNone:
      break;
  }
  return 0;
}

bool KeyDecoder::Next(std::string_view in, bool final, Key* key) {
  *key = Key{};
  key->pasted = paste_ != Paste::kNone;
  const auto b = static_cast<unsigned char>(in[0]);
  if (b == 0x1B) {
    const bool after_cr = after_cr_;
    after_cr_ = false;
    const bool complete = Escape(in, final, key);
    if (key->kind == Kind::kCursorReport) {
      after_cr_ = after_cr;  // the terminal's answer may come between a pasted CR and its LF
    }
    return complete;
  }
  if (paste_ != Paste::kNone && (b < 0x20 || b == 0x7F)) {
    return PasteControl(b, key);
  }
  after_cr_ = false;
  if (const size_t run = TextRun(in, final); run > 0) {
    key->kind = Kind::kText;
    key->size = run;
    key->text = in.substr(0, run);
    return true;
  }
  if (!final && IsIncompleteRune(in)) {
    return false;
  }
  // A control character; one from C1 takes two bytes. In a paste it is dropped.
  key->size = DecodeRune(in).size;
  if (paste_ == Paste::kNone) {
    Control(in, key);
  }
  return true;
}

// An escape sequence: CSI (ESC [ parameters final), SS3 (ESC O letter), or Escape before a key,
// as Alt sends it. Inside a paste only its markers count; any other escape is a dropped byte.
bool KeyDecoder::Escape(std::string_view in, bool final, Key* key) {
  if (in.size() < 2) {
    key->size = 1;  // a lone Escape
    return final;
  }
  if (in[1] == '[') {
    size_t end = 2;
    while (end < in.size() && static_cast<unsigned char>(in[end]) >= 0x20 &&
           static_cast<unsigned char>(in[end]) < 0x40) {
      ++end;
    }
    if (end == in.size()) {
      key->size = in.size();
      return final;
    }
    key->size = end + 1;
    const char last = in[end];
    const std::string_view params = in.substr(2, end - 2);
    const int number = params.empty() ? 0 : std::atoi(std::string(params).c_str());
    if (last == 'R' && params.find(';') != std::string_view::npos) {
      key->kind = Kind::kCursorReport;
      key->row = static_cast<size_t>(number);
      key->column =
          static_cast<size_t>(std::atoi(std::string(params.substr(params.find(';') + 1)).c_str()));
      return true;
    }
    if (last == '~' && number == kPasteStart) {
      paste_ = Paste::kInside;
      return true;
    }
    if (last == '~' && number == kPasteEnd) {
      if (paste_ != Paste::kNone) {
        paste_ = Paste::kTail;
      }
      return true;
    }
    if (paste_ == Paste::kInside) {
      key->size = 1;
      return true;
    }
    const size_t semicolon = params.find(';');
    const int modifier = semicolon == std::string_view::npos
                             ? 1
                             : std::atoi(std::string(params.substr(semicolon + 1)).c_str());
    key->kind = last == '~' ? TildeKey(number) : LetterKey(last, modifier);
    return true;
  }
  if (paste_ == Paste::kInside) {
    key->size = 1;
    return true;
  }
  if (in[1] == 'O') {
    if (in.size() < 3) {
      key->size = in.size();
      return final;
    }
    key->size = 3;
    // rxvt sends Ctrl-Left and Ctrl-Right as ESC O d and ESC O c.
    key->kind = in[2] == 'd' ? Kind::kWordLeft : in[2] == 'c' ? Kind::kWordRight : LetterKey(in[2]);
    return true;
  }
  // Escape followed by a key, as Alt sends it. The key may be a character of several bytes,
  // which go with it.
  const std::string_view rest = in.substr(1);
  if (!final && IsIncompleteRune(rest)) {
    key->size = in.size();
    return false;
  }
  key->size = rest[0] == 0x1B ? 1 : 1 + DecodeRune(rest).size;
  key->kind = AltKey(rest[0]);
  return true;
}

// A control byte in a paste: a line break or a tab is one space (a CRLF one in all), any other is
// dropped.
bool KeyDecoder::PasteControl(unsigned char b, Key* key) {
  key->size = 1;
  if (b == '\n' && after_cr_) {
    after_cr_ = false;  // the second half of a CRLF
    return true;
  }
  after_cr_ = b == '\r';
  if (b == '\r' || b == '\n' || b == '\t') {
    key->kind = Kind::kText;
    key->text = " ";
  }
  return true;
}

// A control character typed outside a paste: one of the terminal's signal keys, an editing key,
// or nothing.
void KeyDecoder::Control(std::string_view in, Key* key) const {
  const char c = in[0];
  if (c != 0 && c == signal_keys_.interrupt) {
    key->kind = Kind::kInterrupt;
  } else if (c != 0 && c == signal_keys_.quit) {
    key->kind = Kind::kQuit;
  } else if (c != 0 && c == signal_keys_.suspend) {
    key->kind = Kind::kSuspend;
  } else {
    key->kind = ControlKey(static_cast<unsigned char>(c));
  }
}
