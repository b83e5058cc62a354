// Up, Down and Tab at one question: the answer stepped through the fixed choices (the type
// question's keywords) or the repository's earlier answers, as readline steps through its history,
// or completed from them. Pure: the editor applies what it returns.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "history.h"

class Recall {
 public:
  /// `choices` are the fixed answers, in their order (none for a free answer); they must outlive
  /// it.
  explicit Recall(std::span<const std::string_view> choices = {}) : choices_(choices) {}

  /// The earlier answers to `field`, once read: Up and Down step through them, the most recent
  /// first, and at the scope Tab completes from the scopes, the most used first. `amending`:
  /// HEAD's own answer comes first, an empty one too, so that Up and Enter keep it as it is; at
  /// the type question the first Up puts HEAD's type, where it is one of the choices. `history`
  /// must outlive it.
  void Give(const EarlierAnswers& history, Field field, bool amending);

  /// Up (or Down, `down`) from `answer`: what takes its place, or nothing.
  std::optional<std::string> Step(std::string_view answer, bool down);

  /// Tab on `answer`: the answer completed as far as what it begins agrees, never inside a
  /// character or a cluster, or nothing; where nothing is added and `again` (Tab came just
  /// before), `*list` gets what it begins, to be listed.
  std::optional<std::string> Complete(std::string_view answer, bool again,
                                      std::vector<std::string_view>* list) const;

 private:
  // Up and Down through the earlier answers, the answer being typed below the most recent: an
  // answer edited while recalled stays so while the others are stepped through.
  std::optional<std::string> StepThroughHistory(std::string_view answer, bool down);
  std::optional<std::string> StepThroughChoices(std::string_view answer, bool down) const;

  std::span<const std::string_view> choices_;
  bool given_ = false;
  std::vector<std::string_view> recent_;       // the earlier answers, the most recent first
  std::vector<std::string_view> completions_;  // what Tab completes from
  std::string_view first_;                     // the type question's first Up, where amending
  bool first_given_ = false;
  size_t slot_ = 0;                                 // 0: the answer being typed; n: recent_[n-1]
  std::vector<std::optional<std::string>> edited_;  // by slot
};
