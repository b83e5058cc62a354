// The commit record that the dialogue fills, and the layout of the message made from it.
#pragma once

#include <optional>
#include <string>

#include "questions.h"
#include "text.h"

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

/// The message for `commit`: "type(scope): subject", an empty line, then the body, the breaking
/// change and the closes footer, each present one followed by an empty line but the footer, which
/// ends the text. The pieces refer to `commit`'s answers, which must outlive them.
/// REQUIRES: commit.Type, Scope and Subject are set.
PiecedText GenerateCommit(const Commit& commit);
