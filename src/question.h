// The question out to the terminal: the editor asks one at a time (how wide it drew a kind of
// cluster, or where its cursor stands after a resize), waits for its answer until its time is up,
// and sets aside the answers still to come to questions it gave up on; and how long this
// terminal's answers take, which sets that time.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>

/// How long this terminal takes to answer, learned over the run. At the end of a slow link (ssh
/// across the world) or on a loaded machine an answer takes longer than the 0.1 s a local
/// terminal needs, and an answer given up on leaves the screen drawn on a guess.
class AnswerTime {
 public:
  /// The wait, in milliseconds, until an answer was heard to take longer.
  static constexpr int kFirstWait = 100;
  /// The longest wait, in milliseconds: a terminal slower than that is not waited for.
  static constexpr int kLongestWait = 1000;

  /// An answer came `took` after its question.
  void Heard(std::chrono::steady_clock::duration took);
  /// How long to wait for an answer, in milliseconds: twice the slowest heard, from kFirstWait
  /// up to kLongestWait.
  int wait() const { return wait_; }
  /// The terminal was asked what it is, a question answered apart from those waited for: its
  /// answer is timed too, so that a slow link is known before the first question waited for.
  void AskedVersion() { version_asked_ = std::chrono::steady_clock::now(); }
  void VersionAnswered();

 private:
  int wait_ = kFirstWait;
  std::optional<std::chrono::steady_clock::time_point> version_asked_;
};

class TerminalQuestion {
 public:
  using Clock = std::chrono::steady_clock;
  /// What the question out asks, if one is.
  enum class About { kNothing, kWidth, kPlace };

  /// `time` must outlive it: it sets how long each answer is waited for, and hears each answer.
  explicit TerminalQuestion(AnswerTime& time) : time_(&time) {}

  /// Asks about `about`; the time for its answer starts `now`.
  void Ask(About about, Clock::time_point now = Clock::now());
  About about() const { return about_; }
  bool out() const { return about_ != About::kNothing; }
  /// An answer came `now`: kOurs where it answers the question out, which it ends; kSetAside for
  /// one to a question given up on; kUnasked for one that nothing asked for. Either of the first
  /// two is timed from its own question.
  enum class Answer { kOurs, kSetAside, kUnasked };
  Answer Answered(Clock::time_point now = Clock::now());
  /// The question is given up on (the window changed, the screen was cleared, its time is up):
  /// its answer, still to come, is set aside when it comes.
  void GiveUp();
  /// The terminal said it answers none: nothing is still to come.
  void Close() { about_ = About::kNothing; }
  /// How long more to wait for the answer, in milliseconds (0 once the time is up), or -1 where no
  /// question is out.
  int Wait() const;

 private:
  AnswerTime* time_;
  About about_ = About::kNothing;
  Clock::time_point asked_;
  Clock::time_point due_;
  std::deque<Clock::time_point> set_aside_;  // when the questions given up on were asked
};
