// The repository's history as earlier answers: each question's field read back from the messages
// of HEAD's recent commits (this program's layout, and what parses of others), for Up, Down and
// Tab to recall at a terminal. Only the reading of git's output is here, not the run.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "process.h"

/// The fields of a message that a question answers.
enum class Field { kType, kScope, kSubject, kBody, kBreakingChange, kCloses };
inline constexpr size_t kFields = 6;

/// How much history is read: HEAD's last commits, and at most this many bytes of their messages.
inline constexpr size_t kHistoryCommits = 500;
inline constexpr size_t kHistoryBytes = size_t{1} << 20;

/// Every text in it came through the door for outside text (FromOutside): it holds no control
/// character, no escape sequence and no malformed byte, and none is empty.
struct EarlierAnswers {
  /// The most recent message's (HEAD's) own answer to each field, empty where it has none.
  std::array<std::string, kFields> head;
  /// Each field's earlier answers, the most recent first, each once.
  std::array<std::vector<std::string>, kFields> recent;
  /// The scopes, the most used first; of two used as often, the more recent.
  std::vector<std::string> scopes_by_use;

  const std::vector<std::string>& Of(Field field) const {
    return recent[static_cast<size_t>(field)];
  }
  const std::string& HeadOf(Field field) const { return head[static_cast<size_t>(field)]; }
};

/// The arguments after git's name that print those messages, the most recent first, each ended
/// by a NUL byte: no pager, no signature check, UTF-8.
std::vector<std::string> HistoryArguments();

/// Reads that output (a last message cut short by the byte limit is left out).
EarlierAnswers ParseHistory(std::string_view log);

/// Starts the run whose output ParseHistory reads; false where it cannot be started.
using HistoryStart = std::function<bool(std::unique_ptr<BackgroundRun>*)>;
/// How long the history may take to read, in milliseconds: after that it is not waited for.
inline constexpr int kHistoryWait = 1000;
