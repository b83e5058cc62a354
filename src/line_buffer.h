// The line buffer: a prompt and the answer typed after it, edited by keys at a cursor that always
// stands between two grapheme clusters of the answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "keys.h"

/// A prompt and the answer after it, with a cursor that stays in the answer, on a cluster
/// boundary: the keys that move and remove take a whole cluster.
class LineBuffer {
 public:
  explicit LineBuffer(std::string_view prompt)
      : line_(prompt), start_(prompt.size()), cursor_(start_) {}

  /// Applies an editing key (not kEnter). Returns the lowest offset of line() whose byte
  /// changed, or npos when the text stayed the same.
  size_t Apply(const Key& key);

  const std::string& line() const { return line_; }  // the prompt, then the answer
  std::string_view answer() const { return std::string_view(line_).substr(start_); }
  size_t answer_start() const { return start_; }
  size_t cursor() const { return cursor_; }  // an offset in line()

 private:
  size_t Change(const Key& key);
  size_t Previous(size_t pos) const;  // the cluster boundary before pos, not into the prompt
  size_t Following(size_t pos) const;
  size_t Erase(size_t from, size_t to);
  size_t DropJoinedControl(size_t join);
  void KeepCursorBetweenClusters();

  std::string line_;
  size_t start_;
  size_t cursor_;
};
