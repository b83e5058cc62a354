#include "outside_text.h"

#include "chars.h"
#include "graphemes.h"
#include "text.h"

namespace {

using Kind = OutsideText::Piece::Kind;

constexpr unsigned char kEsc = 0x1B;
constexpr char32_t kC1Csi = 0x9B;

bool IsBidiControl(char32_t r) {
  return (r >= 0x202A && r <= 0x202E) || (r >= 0x2066 && r <= 0x2069);
}

// What breaks a line, as a space in an answer.
bool IsLineBreakOrTab(char32_t r) {
  return r == '\t' || r == '\n' || r == '\v' || r == '\f' || r == 0x85 || r == 0x2028 ||
         r == 0x2029;
}

// The C1 controls that open a string, which runs up to its terminator: DCS, SOS, OSC, PM, APC.
bool OpensString(char32_t r) {
  return r == 0x90 || r == 0x98 || r == 0x9D || r == 0x9E || r == 0x9F;
}

// The bytes at the start of `in` within [lo, hi].
size_t RunOf(std::string_view in, unsigned char lo, unsigned char hi) {
  size_t n = 0;
  while (n < in.size() && static_cast<unsigned char>(in[n]) >= lo &&
         static_cast<unsigned char>(in[n]) <= hi) {
    ++n;
  }
  return n;
}

}  // namespace

bool OutsideText::Next(std::string_view in, bool final, Piece* piece) {
  *piece = Piece{};
  // A state that ends before a byte it does not take hands that byte on to the text's rules.
  while (state_ != State::kText) {
    size_t n = 0;
    switch (state_) {
      case State::kAfterCr:
        state_ = State::kText;
        n = in[0] == '\n' ? 1 : 0;
        break;
      case State::kEscape:
      case State::kCsi: {
        // Intermediates (and a control sequence's parameters), then one final byte.
        const bool csi = state_ == State::kCsi;
        n = RunOf(in, 0x20, csi ? 0x3F : 0x2F);
        if (n < in.size()) {
          const auto last = static_cast<unsigned char>(in[n]);
          n += last >= (csi ? 0x40 : 0x30) && last <= 0x7E ? 1 : 0;
          state_ = State::kText;
        } else if (final) {
          state_ = State::kText;
        }
        break;
      }
      case State::kString:
        // Ended by BEL, CAN or SUB (taken), by the C1 string terminator (taken), or by ESC (left:
        // ESC \ is the terminator, any other ESC begins a sequence of its own).
        for (; n < in.size(); ++n) {
          const auto b = static_cast<unsigned char>(in[n]);
          if (b == 0x07 || b == 0x18 || b == 0x1A || b == kEsc) {
            n += b == kEsc ? 0 : 1;
            state_ = State::kText;
            break;
          }
          if (b == 0xC2 && n + 1 < in.size() && static_cast<unsigned char>(in[n + 1]) == 0x9C) {
            n += 2;
            state_ = State::kText;
            break;
          }
          if (b == 0xC2 && n + 1 == in.size() && !final) {
            break;  // perhaps the first byte of the terminator
          }
        }
        if (n == 0 && state_ == State::kString) {
          return false;
        }
        break;
      case State::kText:
        break;
    }
    if (n > 0) {
      piece->size = n;
      return true;
    }
  }
  // A run of characters kept as they are.
  size_t pos = 0;
  while (pos < in.size()) {
    const std::string_view rest = in.substr(pos);
    if (!final && IsIncompleteRune(rest)) {
      break;
    }
    const Rune r = DecodeRune(rest);
    if (r.value == kInvalidRune || StandsAlone(r.value) || IsBidiControl(r.value)) {
      break;
    }
    pos += r.size;
  }
  if (pos > 0) {
    *piece = {Kind::kText, pos};
    return true;
  }
  if (!final && IsIncompleteRune(in)) {
    return false;
  }
  return Control(in, final, piece);
}

bool OutsideText::Control(std::string_view in, bool final, Piece* piece) {
  const Rune r = DecodeRune(in);
  piece->size = r.size;
  if (r.value == kInvalidRune) {
    piece->kind = Kind::kReplacement;
  } else if (r.value == '\r') {
    piece->kind = Kind::kSpace;
    state_ = State::kAfterCr;
  } else if (IsLineBreakOrTab(r.value)) {
    piece->kind = Kind::kSpace;
  } else if (r.value == kC1Csi) {
    state_ = State::kCsi;
  } else if (OpensString(r.value)) {
    state_ = State::kString;
  } else if (r.value == kEsc) {
    if (in.size() < 2) {
      return final;  // perhaps the start of a sequence; a lone ESC at the end is dropped
    }
    const auto b = static_cast<unsigned char>(in[1]);
    piece->size = 2;
    if (b == '[') {
      state_ = State::kCsi;
    } else if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_') {
      state_ = State::kString;
    } else if (b >= 0x20 && b <= 0x2F) {
      state_ = State::kEscape;
    } else if (b < 0x30 || b > 0x7E) {
      piece->size = 1;  // no sequence: the byte after it is read on its own
    }
  }
  return true;
}

void OutsideText::Append(std::string_view in, const Piece& piece, std::string* out) {
  switch (piece.kind) {
    case Piece::Kind::kText:
      out->append(in.substr(0, piece.size));
      break;
    case Piece::Kind::kSpace:
      *out += ' ';
      break;
    case Piece::Kind::kReplacement:
      out->append(kReplacement);
      break;
    case Piece::Kind::kNothing:
      break;
  }
}

std::string FromOutside(std::string_view text) {
  OutsideText door;
  std::string out;
  OutsideText::Piece piece;
  for (size_t pos = 0; pos < text.size(); pos += piece.size) {
    door.Next(text.substr(pos), /*final=*/true, &piece);
    OutsideText::Append(text.substr(pos), piece, &out);
  }
  const std::string_view trimmed = TrimSpace(out);
  return std::string(trimmed);
}
