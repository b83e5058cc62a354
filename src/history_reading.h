// The repository's history read beside the keys at a terminal: started when a key first needs it
// (or with the first question, amending), read as it comes without blocking, given up once
// kHistoryWait has passed; its git and all that git started end with it.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "history.h"
#include "process.h"

class HistoryReading {
 public:
  using Clock = std::chrono::steady_clock;

  /// Reads from what `start` starts; `amending` gives each question HEAD's own answer first.
  void From(HistoryStart start, bool amending) {
    start_ = std::move(start);
    amending_ = amending;
  }
  /// Whether the question of `field` recalls from it: every one but the type's, which only
  /// amending.
  bool Recalls(Field field) const { return start_ && (field != Field::kType || amending_); }
  bool amending() const { return amending_; }

  /// Starts it, once: a history that could not be read is not asked for again.
  void Start();
  /// The descriptor to wait on while it is read, or -1.
  int fd() const { return run_ ? run_->fd() : -1; }
  /// When its time is up.
  Clock::time_point due() const { return due_; }
  /// Takes what came; where it is whole, failed, or its time is up, ends the run.
  void Read();
  /// Read, failed or given up on: the keys waiting for it may go on.
  bool done() const { return started_ && !run_; }
  /// The earlier answers, where they were read.
  const EarlierAnswers* answers() const { return answers_ ? &*answers_ : nullptr; }
  /// Ends a run still being read, not waiting for it.
  void End() { run_.reset(); }

 private:
  HistoryStart start_;
  bool amending_ = false;
  bool started_ = false;
  std::unique_ptr<BackgroundRun> run_;  // while it is read
  Clock::time_point due_;
  std::string bytes_;
  std::optional<EarlierAnswers> answers_;
};
