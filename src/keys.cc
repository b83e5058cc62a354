#include "keys.h"

#include <algorithm>
#include <iterator>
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

// The modifier keys of a CSI sequence's modifier parameter (1 + their bits), Caps Lock and Num
// Lock left out.
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
int Modifiers(int parameter) { return (std::max(parameter, 1) - 1) & ~(64 | 128); }

// The final letters of a CSI or SS3 sequence that mean a key here; with Ctrl or Alt held (as in
// ESC [ 1 ; 5 D), the arrows move by word.
Kind LetterKey(char last, int modifier = 1) {
  const bool word = (Modifiers(modifier) & (kAlt | kCtrl)) != 0;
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
      {'u', Kind::kUpcaseWord},      {'l', Kind::kDowncaseWord},  {'c', Kind::kCapitalizeWord},
      {'t', Kind::kTransposeWords},
  };
  return Find(kAlts, c);
}

// The codes of Enter and of the keypad's Enter in kitty's keyboard protocol and xterm's
// modifyOtherKeys.
bool IsEnterCode(int code) { return code == '\r' || code == 57414; }

constexpr int kPasteStart = 200;
constexpr int kPasteEnd = 201;

// The parameters of a CSI sequence: up to four fields split at ";", each the number of the first
// of its ":" sub-fields (the rest, such as kitty's event type, are left out); an absent or empty
// one is 0. `marked` when they begin with a private marker (< = > ?).
struct CsiParams {
  int field[4] = {};
  int count = 0;
  bool marked = false;
};

CsiParams ParseCsi(std::string_view params) {
  CsiParams out;
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') {
    out.marked = true;
    params.remove_prefix(1);
  }
  out.count = 1;
  bool in_sub = false;
  for (char c : params) {
    if (c == ';') {
      if (out.count == static_cast<int>(std::size(out.field))) {
        break;
      }
      ++out.count;
      in_sub = false;
    } else if (c == ':') {
      in_sub = true;
    } else if (c >= '0' && c <= '9' && !in_sub) {
      int& value = out.field[out.count - 1];
      value = std::min(value * 10 + (c - '0'), 1 << 24);  // no key's number is larger
    }
  }
  return out;
}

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
      return kPasteTailGap;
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
    return Escape(in, final, key);
  }
  if (paste_ == Paste::kInside || (paste_ == Paste::kTail && (b == '\r' || b == '\n'))) {
    return Pasted(in, final, key);
  }
  pasted_.Reset();  // a key: a line break after it is one of its own
  if (const size_t run = TextRun(in, final); run > 0) {
    key->kind = Kind::kText;
    key->size = run;
    key->text = in.substr(0, run);
    return true;
  }
  if (!final && IsIncompleteRune(in)) {
    return false;
  }
  // A control character; one from C1 takes two bytes.
  key->size = DecodeRune(in).size;
  key->kind = ControlKind(in[0]);
  return true;
}

bool KeyDecoder::Pasted(std::string_view in, bool final, Key* key) {
  OutsideText::Piece piece;
  if (!pasted_.Next(in, final, &piece)) {
    return false;
  }
  key->size = piece.size;
  switch (piece.kind) {
    case OutsideText::Piece::Kind::kText:
      key->kind = Kind::kText;
      key->text = in.substr(0, piece.size);
      break;
    case OutsideText::Piece::Kind::kSpace:
      key->kind = Kind::kText;
      key->text = " ";
      break;
    case OutsideText::Piece::Kind::kReplacement:
      key->kind = Kind::kText;
      key->text = OutsideText::kReplacement;
      break;
    case OutsideText::Piece::Kind::kNothing:
      break;
  }
  return true;
}

// An escape sequence: CSI (ESC [ parameters final), SS3 (ESC O letter), or Escape before a key,
// as Alt sends it. Inside a paste only its markers and the terminal's answers count; any other
// escape is read through the door for outside text.
bool KeyDecoder::Escape(std::string_view in, bool final, Key* key) {
  if (in.size() < 2) {
    key->size = 1;  // a lone Escape
    return final;
  }
  if (in[1] == '[') {
    return Csi(in, final, key);
  }
  if (paste_ == Paste::kInside) {
    return Pasted(in, final, key);
  }
  pasted_.Reset();
  if (in[1] == 'O') {
    if (in.size() < 3) {
      key->size = in.size();
      return final;
    }
    key->size = 3;
    if (paste_ == Paste::kTail && in[2] == 'M') {
      key->kind = Kind::kText;  // the keypad's Enter still belongs to the paste
      key->text = " ";
      return true;
    }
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
  if (rest == "\x1b" && !final) {
    key->size = in.size();
    return false;  // perhaps Alt with a key that sends a sequence
  }
  if (rest[0] == 0x1B && rest.size() >= 2 && (rest[1] == '[' || rest[1] == 'O')) {
    // Alt with a key that sends a sequence, as rxvt and iTerm send Alt-Left: ESC ESC [ D.
    const bool complete = Escape(rest, final, key);
    key->size += 1;
    if (key->kind == Kind::kLeft || key->kind == Kind::kRight) {
      key->kind = key->kind == Kind::kLeft ? Kind::kWordLeft : Kind::kWordRight;
    }
    return complete;
  }
  key->size = rest[0] == 0x1B ? 1 : 1 + DecodeRune(rest).size;
  key->kind = AltKey(rest[0]);
  return true;
}

// A control sequence: ESC [ parameters final. The terminal's answers are taken wherever they come,
// a paste's markers move the paste on, and inside a paste any other is read through the door.
bool KeyDecoder::Csi(std::string_view in, bool final, Key* key) {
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
  const CsiParams params = ParseCsi(in.substr(2, end - 2));
  const int number = params.field[0];
  if (last == 'R' && params.count >= 2) {
    key->kind = Kind::kCursorReport;
    key->reply.row = static_cast<size_t>(number);
    key->reply.column = static_cast<size_t>(params.field[1]);
    return true;
  }
  if (params.marked) {
    // The terminal's answer to "what are you", about a mode, to some other question, or no key
    // here.
    if (last == 'c' && in[2] == '?') {
      key->kind = Kind::kDeviceAttributes;
    } else if (last == 'c' && in[2] == '>') {
      key->kind = Kind::kTerminalVersion;
      key->reply.kind = static_cast<size_t>(params.field[0]);
      key->reply.version = static_cast<size_t>(params.field[1]);
    } else if (last == 'y' && in[2] == '?' && in[end - 1] == '$' && params.count == 2) {
      key->kind = Kind::kModeReport;
      key->reply.mode = static_cast<size_t>(params.field[0]);
      key->reply.state = static_cast<size_t>(params.field[1]);
    }
    return true;
  }
  if (last == '~' && (number == kPasteStart || number == kPasteEnd)) {
    if (number == kPasteStart || paste_ != Paste::kNone) {
      paste_ = number == kPasteStart ? Paste::kInside : Paste::kTail;
    }
    pasted_.Reset();  // whatever the paste was inside, its marker ends it
    return true;
  }
  if (paste_ == Paste::kInside) {
    return Pasted(in, final, key);
  }
  pasted_.Reset();
  const bool enter_code = (last == 'u' && IsEnterCode(number)) ||
                          (last == '~' && number == 27 && IsEnterCode(params.field[2]));
  if (paste_ == Paste::kTail && enter_code) {
    key->kind = Kind::kText;  // Enter, with any modifiers, still belongs to the paste
    key->text = " ";
    return true;
  }
  if (last == 'u') {  // kitty's keyboard protocol: CSI code ; modifiers u
    key->kind = CodeKey(number, params.count >= 2 ? params.field[1] : 1);
  } else if (last == '~' && number == 27 && params.count >= 3) {
    // xterm's modifyOtherKeys: CSI 27 ; modifiers ; code ~
    key->kind = CodeKey(params.field[2], params.field[1]);
  } else if (last == '~') {
    key->kind = TildeKey(number);
  } else {
    // A lone parameter stands for the modifier where some terminals send Ctrl-Left as ESC [ 5 D.
    key->kind = LetterKey(last, params.count >= 2 ? params.field[1] : number);
  }
  return true;
}

// A key sent as its code and modifiers (kitty's CSI u, xterm's modifyOtherKeys): Enter, Tab,
// Backspace and Escape, and the Ctrl and Alt keys bound here; any other is no key.
Kind KeyDecoder::CodeKey(int code, int modifier) const {
  const int mods = Modifiers(modifier);
  if (IsEnterCode(code)) {
    return (mods & ~kShift) == 0 ? Kind::kEnter : Kind::kIgnored;
  }
  if (code == 0x7F || code == '\b') {
    return mods == 0 ? Kind::kBackspace : Kind::kKillWordLeft;
  }
  if (code == '\t') {
    return mods == 0 ? Kind::kTab : Kind::kIgnored;
  }
  if (mods == kAlt && code > 0x20 && code < 0x7F) {
    return AltKey(static_cast<char>(code));
  }
  if ((mods & ~kShift) == kCtrl) {
    // The control byte the key would send: Ctrl-A to Ctrl-Z, Ctrl-_ and Ctrl-/ (undo).
    if (code >= 'a' && code <= 'z') {
      return ControlKind(static_cast<char>(code - 'a' + 1));
    }
    if (code == '_' || code == '/') {
      return ControlKind(0x1F);
    }
  }
  return Kind::kIgnored;
}

Kind KeyDecoder::ControlKind(char c) const {
  if (c != 0 && c == signal_keys_.interrupt) {
    return Kind::kInterrupt;
  }
  if (c != 0 && c == signal_keys_.quit) {
    return Kind::kQuit;
  }
  if (c != 0 && c == signal_keys_.suspend) {
    return Kind::kSuspend;
  }
  return ControlKey(static_cast<unsigned char>(c));
}
