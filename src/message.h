// The layout of the message made from a commit record.
#pragma once

#include "commit.h"
#include "output.h"

/// The message for `commit`: "type(scope): subject", an empty line, then the body, the breaking
/// change and the closes footer, each present one followed by an empty line but the footer, which
/// ends the text. The pieces refer to `commit`'s answers, which must outlive them.
/// REQUIRES: commit.Type, Scope and Subject are set.
PiecedText GenerateCommit(const Commit& commit);

/// The header's start, "type(scope): ", as GenerateCommit writes it: what comes before the subject.
/// REQUIRES: commit.Type and Scope are set.
std::string HeaderStart(const Commit& commit);
