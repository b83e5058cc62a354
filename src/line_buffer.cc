#include "line_buffer.h"

#include <algorithm>

#include "chars.h"
#include "graphemes.h"

size_t LineBuffer::Previous(size_t pos) const {
  return pos <= start_ ? start_ : ClusterStart(line_, start_, pos);
}

size_t LineBuffer::Following(size_t pos) const {
  return pos >= line_.size() ? line_.size() : ClusterEnd(line_, pos);
}

void LineBuffer::Splice(size_t from, size_t to, std::string_view text) {
  if (undo_.empty() || !step_open_) {
    undo_.push_back({{}, cursor_});
    step_open_ = true;
  }
  undo_.back().edits.push_back({from, line_.substr(from, to - from), std::string(text)});
  line_.replace(from, to - from, text);
}

size_t LineBuffer::Erase(size_t from, size_t to) {
  if (from >= to) {
    return std::string::npos;
  }
  Splice(from, to, {});
  cursor_ = from;
  return std::min(from, DropJoinedControl(from));
}

size_t LineBuffer::Kill(size_t from, size_t to, bool backward) {
  if (from >= to) {
    return std::string::npos;
  }
  // Removals one after another make one text in the ring, in the order they stood.
  const std::string removed = line_.substr(from, to - from);
  if (killing_ && !ring_.empty()) {
    ring_.back() = backward ? removed + ring_.back() : ring_.back() + removed;
  } else {
    ring_.push_back(removed);
    if (ring_.size() > kRingSize) {
      ring_.erase(ring_.begin());
    }
  }
  return Erase(from, to);
}

size_t LineBuffer::Insert(std::string_view text) {
  const size_t at = cursor_;
  Splice(at, at, text);
  cursor_ += text.size();
  const size_t after = DropJoinedControl(cursor_);
  return std::min({at, after, DropJoinedControl(at)});
}

// Malformed bytes that came apart can meet at an edit ("\xc2", then "\x85" once what stood between
// them is gone) and make a control character, which must not get into the answer any more than a
// typed one. Such a character is dropped; returns where, or npos.
size_t LineBuffer::DropJoinedControl(size_t join) {
  size_t changed = std::string::npos;
  size_t start = join > start_ + 3 ? join - 3 : start_;
  while (start < join) {
    const Rune r = DecodeRune(std::string_view(line_).substr(start));
    if (r.value == kInvalidRune || !IsControl(r.value) || start + r.size <= join) {
      ++start;
      continue;
    }
    Splice(start, start + r.size, {});
    if (cursor_ > start) {
      cursor_ = cursor_ >= start + r.size ? cursor_ - r.size : start;
    }
    // The bytes on either side now meet at `start`: look there again.
    changed = start;
    join = start;
    start = join > start_ + 3 ? join - 3 : start_;
  }
  return changed;
}

// Malformed bytes that meet can make a whole character around the cursor, and what is typed can
// join a cluster with what follows (a mark, a joiner, the second half of a flag); the cursor then
// moves to that character's or cluster's end, so it never stands inside one.
void LineBuffer::KeepCursorBetweenClusters() {
  for (size_t start = cursor_ > start_ + 3 ? cursor_ - 3 : start_; start < cursor_; ++start) {
    const Rune r = DecodeRune(std::string_view(line_).substr(start));
    if (r.value != kInvalidRune && start + r.size > cursor_) {
      cursor_ = start + r.size;
      break;
    }
  }
  if (cursor_ > start_ && cursor_ < line_.size()) {
    cursor_ = std::max(cursor_, ClusterEnd(line_, ClusterStart(line_, start_, cursor_)));
  }
}

size_t LineBuffer::Apply(const Key& key) {
  using Kind = Key::Kind;
  // An undo step is a run of typed text, a whole paste, or any other one edit.
  const bool in_run = key.kind == Kind::kText || (key.pasted && key.kind == Kind::kIgnored);
  if (!(in_run && run_ && key.pasted == run_pasted_)) {
    step_open_ = false;
  }
  run_ = in_run;
  run_pasted_ = key.pasted;
  const size_t changed = key.kind == Kind::kUndo ? Undo() : Change(key);
  killing_ = key.kind == Kind::kKillToStart || key.kind == Kind::kKillToEnd ||
             key.kind == Kind::kKillWord || key.kind == Kind::kKillWordLeft ||
             key.kind == Kind::kKillWordRight;
  yanked_ = key.kind == Kind::kYank || (key.kind == Kind::kYankPop && yanked_);
  if (changed != std::string::npos) {
    KeepCursorBetweenClusters();
  }
  return changed;
}

size_t LineBuffer::Replace(std::string_view answer) {
  if (answer == this->answer()) {
    cursor_ = line_.size();
    return std::string::npos;
  }
  step_open_ = false;
  run_ = false;
  Splice(start_, line_.size(), answer);
  cursor_ = line_.size();
  return start_;
}

size_t LineBuffer::Undo() {
  step_open_ = false;
  if (undo_.empty()) {
    return std::string::npos;
  }
  const Step step = std::move(undo_.back());
  undo_.pop_back();
  size_t changed = std::string::npos;
  for (auto edit = step.edits.rbegin(); edit != step.edits.rend(); ++edit) {
    line_.replace(edit->at, edit->inserted.size(), edit->removed);
    changed = std::min(changed, edit->at);
  }
  cursor_ = step.cursor;
  return changed;
}

// What the word keys take as one word: the kind of the cluster at `pos` (0 for none of a word,
// else its script's, so that a run of Han characters is a word apart from Latin letters by it).
int LineBuffer::WordKind(size_t pos) const {
  const Rune r = DecodeRune(std::string_view(line_).substr(pos));
  return IsWordCharacter(r.value) ? 1 + static_cast<int>(ScriptOf(r.value)) : 0;
}

size_t LineBuffer::WordEnd(size_t pos) const {
  while (pos < line_.size() && WordKind(pos) == 0) {
    pos = Following(pos);
  }
  const int kind = pos < line_.size() ? WordKind(pos) : 0;
  while (pos < line_.size() && WordKind(pos) == kind) {
    pos = Following(pos);
  }
  return pos;
}

size_t LineBuffer::WordStart(size_t pos) const {
  while (pos > start_ && WordKind(Previous(pos)) == 0) {
    pos = Previous(pos);
  }
  const int kind = pos > start_ ? WordKind(Previous(pos)) : 0;
  while (pos > start_ && WordKind(Previous(pos)) == kind) {
    pos = Previous(pos);
  }
  return pos;
}

size_t LineBuffer::Yank(bool pop) {
  if (ring_.empty() || (pop && !yanked_)) {
    return std::string::npos;
  }
  if (!pop) {
    ring_at_ = ring_.size() - 1;
    yank_start_ = cursor_;
    const size_t changed = Insert(ring_[ring_at_]);
    yank_end_ = cursor_;
    return changed;
  }
  // The text yanked last makes way for the one removed before it, round the ring.
  ring_at_ = (ring_at_ + ring_.size() - 1) % ring_.size();
  cursor_ = yank_start_;
  const size_t changed = Erase(yank_start_, yank_end_);
  const size_t inserted = Insert(ring_[ring_at_]);
  yank_end_ = cursor_;
  return std::min(changed, inserted);
}

// As readline: the two clusters before the cursor swap at the answer's end; elsewhere the one
// before the cursor and the one under it, and the cursor moves past both.
size_t LineBuffer::Transpose() {
  if (cursor_ == start_) {
    return std::string::npos;
  }
  size_t right_end = cursor_ == line_.size() ? cursor_ : Following(cursor_);
  const size_t middle = Previous(right_end);
  const size_t left = Previous(middle);
  if (left == middle) {
    return std::string::npos;
  }
  const std::string swapped =
      line_.substr(middle, right_end - middle) + line_.substr(left, middle - left);
  Splice(left, right_end, swapped);
  cursor_ = right_end;
  // Malformed bytes swapped next to each other can make a control character, as at any edit.
  DropJoinedControl(right_end);
  DropJoinedControl(left + (right_end - middle));
  DropJoinedControl(left);
  return left;
}

namespace {

void AppendRune(char32_t r, std::string* out) {
  if (r < 0x80) {
    *out += static_cast<char>(r);
  } else if (r < 0x800) {
    *out += static_cast<char>(0xC0 | (r >> 6));
    *out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    *out += static_cast<char>(0xE0 | (r >> 12));
    *out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (r >> 18));
    *out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

}  // namespace

// As readline: from the cursor to the end of the word at or after it, each letter in the case
// asked for (a capital for the word's first letter, the rest lower); the cursor moves past it.
// Letters without case, as Chinese, stay as they are.
size_t LineBuffer::CaseWord(Case to) {
  const size_t end = WordEnd(cursor_);
  std::string cased;
  bool first = true;
  for (size_t pos = cursor_; pos < end;) {
    const Rune r = DecodeRune(std::string_view(line_).substr(pos, end - pos));
    if (r.value == kInvalidRune) {
      cased += line_[pos];
    } else {
      const bool upper = to == Case::kUpper || (to == Case::kCapital && first);
      AppendRune(upper ? ToUpper(r.value) : ToLower(r.value), &cased);
      first = first && !IsWordCharacter(r.value);
    }
    pos += r.size;
  }
  const size_t from = cursor_;
  if (cased == std::string_view(line_).substr(from, end - from)) {
    cursor_ = end;
    return std::string::npos;
  }
  Splice(from, end, cased);
  cursor_ = from + cased.size();
  return from;
}

// As readline: the word before the cursor and the word after it swap places, the text between
// them staying; at the answer's end, the last two words. The cursor ends after both.
size_t LineBuffer::TransposeWords() {
  const size_t second_end = WordEnd(cursor_);
  const size_t second_start = WordStart(second_end);
  const size_t first_start = WordStart(second_start);
  const size_t first_end = WordEnd(first_start);
  if (first_start == second_start || second_start < first_end) {
    return std::string::npos;
  }
  const std::string swapped = line_.substr(second_start, second_end - second_start) +
                              line_.substr(first_end, second_start - first_end) +
                              line_.substr(first_start, first_end - first_start);
  Splice(first_start, second_end, swapped);
  cursor_ = second_end;
  return first_start;
}

size_t LineBuffer::SpacedWordStart(size_t pos) const {
  auto white_before = [this](size_t at) {
    const Rune r = DecodeLastRune(std::string_view(line_).substr(start_, at - start_));
    return r.value != kInvalidRune && IsWhiteSpace(r.value);
  };
  while (pos > start_ && white_before(pos)) {
    pos = Previous(pos);
  }
  while (pos > start_ && !white_before(pos)) {
    pos = Previous(pos);
  }
  return pos;
}

size_t LineBuffer::Change(const Key& key) {
  using Kind = Key::Kind;
  switch (key.kind) {
    case Kind::kText:
      return key.text.empty() ? std::string::npos : Insert(key.text);
    case Kind::kBackspace:
      return Erase(Previous(cursor_), cursor_);
    case Kind::kDelete:
    case Kind::kEndOfInput:
      return Erase(cursor_, Following(cursor_));
    case Kind::kLeft:
      cursor_ = Previous(cursor_);
      return std::string::npos;
    case Kind::kRight:
      cursor_ = Following(cursor_);
      return std::string::npos;
    case Kind::kHome:
      cursor_ = start_;
      return std::string::npos;
    case Kind::kEnd:
      cursor_ = line_.size();
      return std::string::npos;
    case Kind::kKillToStart:
      return Kill(start_, cursor_, /*backward=*/true);
    case Kind::kKillToEnd:
      return Kill(cursor_, line_.size(), /*backward=*/false);
    case Kind::kWordLeft:
      cursor_ = WordStart(cursor_);
      return std::string::npos;
    case Kind::kWordRight:
      cursor_ = WordEnd(cursor_);
      return std::string::npos;
    case Kind::kKillWordLeft:
      return Kill(WordStart(cursor_), cursor_, /*backward=*/true);
    case Kind::kKillWordRight:
      return Kill(cursor_, WordEnd(cursor_), /*backward=*/false);
    case Kind::kYank:
      return Yank(/*pop=*/false);
    case Kind::kYankPop:
      return Yank(/*pop=*/true);
    case Kind::kTranspose:
      return Transpose();
    case Kind::kUpcaseWord:
      return CaseWord(Case::kUpper);
    case Kind::kDowncaseWord:
      return CaseWord(Case::kLower);
    case Kind::kCapitalizeWord:
      return CaseWord(Case::kCapital);
    case Kind::kTransposeWords:
      return TransposeWords();
    case Kind::kKillWord:
      return Kill(SpacedWordStart(cursor_), cursor_, /*backward=*/true);
    case Kind::kUndo:  // taken in Apply
    case Kind::kEnter:
    case Kind::kInterrupt:
    case Kind::kQuit:
    case Kind::kSuspend:
    case Kind::kCursorReport:
    case Kind::kDeviceAttributes:
    case Kind::kModeReport:
    case Kind::kTerminalVersion:
    case Kind::kUp:
    case Kind::kDown:
    case Kind::kTab:
    case Kind::kClearScreen:
    case Kind::kIgnored:
      break;
  }
  return std::string::npos;
}
