/*
 * Works out the text that replaces an answer on Up, Down or Tab, and leaves the answer alone by
 * returning nothing. Fixed choices, where there are some, come before the repository's history in
 * both Step and Complete. Give has to run before the history can be stepped through or scopes
 * completed; it fills the lists and sizes the slots that keep edits.
 */
#include "recall.h"

#include <algorithm>

#include "graphemes.h"
#include "text.h"

void Recall::Give(const EarlierAnswers& history, Field field, bool amending) {
  given_ = true;
  const std::vector<std::string>& recent = history.Of(field);
  const std::string& head = history.HeadOf(field);
  if (amending && head.empty() && field != Field::kType) {
    recent_.push_back(head);  // HEAD has none: the first Up leaves the answer empty
  }
  recent_.insert(recent_.end(), recent.begin(), recent.end());
  if (field == Field::kScope) {
    completions_.assign(history.scopes_by_use.begin(), history.scopes_by_use.end());
  }
  if (amending && field == Field::kType &&
      std::find(choices_.begin(), choices_.end(), head) != choices_.end()) {
    first_ = head;
  }
  // One slot more than there are earlier answers, since slot 0 is the answer being typed.
  edited_.assign(recent_.size() + 1, std::nullopt);
}

std::optional<std::string> Recall::Step(std::string_view answer, bool down) {
  if (!choices_.empty()) {
    // HEAD's type is offered once, and only while the answer is not yet a choice; after that Up
    // goes round the choices.
    if (!down && !first_given_ && !first_.empty() &&
        std::find(choices_.begin(), choices_.end(), answer) == choices_.end()) {
      first_given_ = true;
      return std::string(first_);
    }
    return StepThroughChoices(answer, down);
  }
  return StepThroughHistory(answer, down);
}

std::optional<std::string> Recall::StepThroughHistory(std::string_view answer, bool down) {
  if (!given_ || (down ? slot_ == 0 : slot_ >= recent_.size())) {
    return std::nullopt;
  }
  // Saved before slot_ moves, so that stepping back finds it: Up from "ab" stores it in slot 0 and
  // gives recent_[0], and Down then brings "ab" back.
  edited_[slot_] = std::string(answer);
  slot_ = down ? slot_ - 1 : slot_ + 1;
  const std::optional<std::string>& edited = edited_[slot_];
  return edited ? *edited : std::string(recent_[slot_ - 1]);
}

std::optional<std::string> Recall::StepThroughChoices(std::string_view answer, bool down) const {
  const size_t n = choices_.size();
  const auto at = std::find(choices_.begin(), choices_.end(), answer);
  size_t next = down ? 0 : n - 1;
  if (at != choices_.end()) {
    const auto i = static_cast<size_t>(at - choices_.begin());
    // Adding n before taking 1 keeps the unsigned index from wrapping: of three choices, Up from
    // the first gives (0 + 3 - 1) % 3 = 2, the last.
    next = down ? (i + 1) % n : (i + n - 1) % n;
  }
  return std::string(choices_[next]);
}

std::optional<std::string> Recall::Complete(std::string_view answer, bool again,
                                            std::vector<std::string_view>* list) const {
  const std::span<const std::string_view> from = choices_.empty() ? completions_ : choices_;
  // Spaces around the answer are no part of it, as Enter takes them.
  answer = TrimSpace(answer);
  std::vector<std::string_view> matches;
  for (std::string_view choice : from) {
    if (choice.starts_with(answer)) {
      matches.push_back(choice);
    }
  }
  if (matches.size() == 1) {
    return std::string(matches[0]);
  }
  if (matches.empty()) {
    return std::nullopt;
  }
  const size_t common = CommonClusterPrefix(matches);
  // With "feat" and "fix" to pick from, "f" is already all they share, so nothing is added and a
  // second Tab lists both.
  if (common > answer.size()) {
    return std::string(matches[0].substr(0, common));
  }
  if (again) {
    *list = std::move(matches);
  }
  return std::nullopt;
}
