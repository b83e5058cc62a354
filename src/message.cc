#include "message.h"

#include <string_view>

namespace {

constexpr std::string_view kParagraphEnd = "\n\n";
constexpr std::string_view kBreakingChangeLabel = "BREAKING CHANGE: ";
constexpr std::string_view kClosesLabel = "Closes fix ";

}  // namespace

std::string HeaderStart(const Commit& commit) {
  return std::string(commit.Type->Name) + "(" + *commit.Scope + "): ";
}

PiecedText GenerateCommit(const Commit& commit) {
  PiecedText message;
  // The answers are referred to, not copied: one may be many megabytes, and the message file is
  // written from the pieces at once.
  message.pieces.reserve(13);
  message.pieces.insert(message.pieces.end(), {commit.Type->Name, "(", *commit.Scope,
                                               "): ", *commit.Subject, kParagraphEnd});
  if (commit.Body) {
    message.pieces.insert(message.pieces.end(), {*commit.Body, kParagraphEnd});
  }
  if (commit.BreakingChange) {
    message.pieces.insert(message.pieces.end(),
                          {kBreakingChangeLabel, *commit.BreakingChange, kParagraphEnd});
  }
  if (commit.Closes) {
    message.pieces.insert(message.pieces.end(), {kClosesLabel, *commit.Closes});
  }
  return message;
}
