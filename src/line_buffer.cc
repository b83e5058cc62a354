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

size_t LineBuffer::Erase(size_t from, size_t to) {
  if (from >= to) {
    return std::string::npos;
  }
  line_.erase(from, to - from);
  cursor_ = from;
  return std::min(from, DropJoinedControl(from));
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
    line_.erase(start, r.size);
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
  const size_t changed = Change(key);
  if (changed != std::string::npos) {
    KeepCursorBetweenClusters();
  }
  return changed;
}

size_t LineBuffer::Change(const Key& key) {
  using Kind = Key::Kind;
  switch (key.kind) {
    case Kind::kText: {
      if (key.text.empty()) {
        return std::string::npos;
      }
      const size_t at = cursor_;
      line_.insert(at, key.text);
      cursor_ += key.text.size();
      const size_t after = DropJoinedControl(cursor_);
      return std::min({at, after, DropJoinedControl(at)});
    }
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
      return Erase(start_, cursor_);
    case Kind::kKillToEnd:
      return Erase(cursor_, line_.size());
    case Kind::kKillWord: {
      auto white_before = [this](size_t pos) {
        const Rune r = DecodeLastRune(std::string_view(line_).substr(start_, pos - start_));
        return r.value != kInvalidRune && IsWhiteSpace(r.value);
      };
      size_t from = cursor_;
      while (from > start_ && white_before(from)) {
        from = Previous(from);
      }
      while (from > start_ && !white_before(from)) {
        from = Previous(from);
      }
      return Erase(from, cursor_);
    }
    case Kind::kEnter:
    case Kind::kInterrupt:
    case Kind::kQuit:
    case Kind::kSuspend:
    case Kind::kCursorReport:
    case Kind::kIgnored:
      break;
  }
  return std::string::npos;
}
