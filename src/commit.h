// The commit record: the table of commit types and the answers of one run. The dialogue fills it
// and the message layout reads it; it depends on neither.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

/// One commit type: the keyword that starts the message header and its description in the list.
struct CommitType {
  std::string_view Name;
  std::string_view Description;
};

/// The eight commit types, in the order in which they are numbered from 1.
extern const std::array<CommitType, 8> CommitTypes;

/// The answers of one run. After the dialogue, Type, Scope and Subject are set and non-empty; the
/// other three are set only when their answers were not empty. No text holds a line feed.
struct Commit {
  const CommitType* Type = nullptr;  // a row of CommitTypes
  std::optional<std::string> Scope;
  std::optional<std::string> Subject;
  std::optional<std::string> Body;
  std::optional<std::string> BreakingChange;
  std::optional<std::string> Closes;
};
