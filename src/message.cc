#include "message.h"

#include <string_view>

#include "text.h"

namespace {

constexpr std::string_view kParagraphEnd = "\n\n";
constexpr std::string_view kBreakingChangeLabel = "BREAKING CHANGE: ";
constexpr std::string_view kClosesLabel = "Closes fix ";

size_t SizeOf(const std::optional<std::string>& text, size_t extra) {
  return text ? text->size() + extra : 0;
}

}  // namespace

std::string GenerateCommit(const Commit& commit) {
  const std::string_view name = commit.Type->Name;
  std::string message;
  // One allocation: answers may be long, and the message is built once.
  ReserveLarge(&message, name.size() + commit.Scope->size() + commit.Subject->size() + 6 +
                             SizeOf(commit.Body, kParagraphEnd.size()) +
                             SizeOf(commit.BreakingChange, kBreakingChangeLabel.size() + 2) +
                             SizeOf(commit.Closes, kClosesLabel.size()));
  message.append(name).append("(").append(*commit.Scope).append("): ");
  message.append(*commit.Subject).append(kParagraphEnd);
  if (commit.Body) {
    message.append(*commit.Body).append(kParagraphEnd);
  }
  if (commit.BreakingChange) {
    message.append(kBreakingChangeLabel).append(*commit.BreakingChange).append(kParagraphEnd);
  }
  if (commit.Closes) {
    message.append(kClosesLabel).append(*commit.Closes);
  }
  return message;
}
