// The six questions that fill a commit record, asked through the one reader over standard input.
#pragma once

#include <optional>
#include <string>

#include "commit.h"
#include "input.h"

/// Writes one line feed to standard output.
void NewLine();

// The six questions. Each prints its prompt on standard output, reads answers from `in` and
// asks again, as often as it takes, after an answer it cannot use.

/// The chosen row of CommitTypes, by number or by keyword; nullptr when the input ended (or
/// failed) with nothing read, since asking again could never be answered.
const CommitType* InputType(InputReader& in);

/// A non-empty scope; nothing when the input ended with nothing read.
std::optional<std::string> InputScope(InputReader& in);

/// A non-empty subject; nothing when the input ended with nothing read. At a terminal, the
/// header it makes after `header_start` ("type(scope): ") is shown under it while it is typed.
std::optional<std::string> InputSubject(InputReader& in, std::string_view header_start = {});

/// The optional answers, asked once each: nothing when the answer is empty.
std::optional<std::string> InputBody(InputReader& in);
std::optional<std::string> InputBreakingChange(InputReader& in);
std::optional<std::string> InputCloses(InputReader& in);
