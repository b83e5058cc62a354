// The line buffer: a prompt and the answer typed after it, edited by keys at a cursor that always
// stands between two grapheme clusters of the answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

  /// Puts `answer` in the place of the whole answer, the cursor at its end: one edit, undone as
  /// one. Returns the lowest offset whose byte changed, or npos.
  size_t Replace(std::string_view answer);

  const std::string& line() const { return line_; }  // the prompt, then the answer
  std::string_view answer() const { return std::string_view(line_).substr(start_); }
  size_t answer_start() const { return start_; }
  size_t cursor() const { return cursor_; }  // an offset in line()

 private:
  size_t Change(const Key& key);
  size_t Previous(size_t pos) const;  // the cluster boundary before pos, not into the prompt
  size_t Following(size_t pos) const;
  // Every change to the text goes through Splice, which keeps it for undoing.
  void Splice(size_t from, size_t to, std::string_view text);
  size_t Erase(size_t from, size_t to);
  size_t Kill(size_t from, size_t to, bool backward);  // Erase, keeping the text in the ring
  size_t Insert(std::string_view text);
  size_t Undo();
  size_t Yank(bool pop);
  size_t Transpose();
  enum class Case { kUpper, kLower, kCapital };
  size_t CaseWord(Case to);
  size_t TransposeWords();
  int WordKind(size_t pos) const;
  size_t WordStart(size_t pos) const;
  size_t WordEnd(size_t pos) const;
  // Ctrl-W's start: back over white space, then back to the white space before `pos`.
  size_t SpacedWordStart(size_t pos) const;
  size_t DropJoinedControl(size_t join);
  void KeepCursorBetweenClusters();

  std::string line_;
  size_t start_;
  size_t cursor_;

  // Undo: each step's edits, as they were made, and where the cursor stood before them.
  struct Edit {
    size_t at;
    std::string removed;
    std::string inserted;
  };
  struct Step {
    std::vector<Edit> edits;
    size_t cursor;
  };
  std::vector<Step> undo_;
  bool step_open_ = false;  // the next edit joins the last step
  bool run_ = false;        // the last key was typed or pasted text
  bool run_pasted_ = false;

  // The kill ring: removed texts, the newest last.
  static constexpr size_t kRingSize = 16;
  std::vector<std::string> ring_;
  bool killing_ = false;  // the last key removed text into the ring
  bool yanked_ = false;   // the last key put text back from it
  size_t ring_at_ = 0;
  size_t yank_start_ = 0;
  size_t yank_end_ = 0;
};
