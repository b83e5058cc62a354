// The question out to the terminal: the editor asks one at a time (how wide it drew a kind of
// cluster, or where its cursor stands after a resize), waits for its answer until its time is up,
// and sets aside the answers still to come to questions it gave up on.
#pragma once

#include <chrono>
#include <cstddef>

class TerminalQuestion {
 public:
  /// What the question out asks, if one is.
  enum class About { kNothing, kWidth, kPlace };
  /// How long a terminal may take to answer, in milliseconds.
  static constexpr int kAnswerWait = 100;

  /// Asks about `about`; the time for its answer starts now.
  void Ask(About about);
  About about() const { return about_; }
  bool out() const { return about_ != About::kNothing; }
  /// An answer came: kOurs where it answers the question out, which it ends; kSetAside for one
  /// to a question given up on; kUnasked for one that nothing asked for.
  enum class Answer { kOurs, kSetAside, kUnasked };
  Answer Answered();
  /// The question is given up on (the window changed, the screen was cleared, its time is up):
  /// its answer, still to come, is set aside when it comes.
  void GiveUp();
  /// The terminal said it answers none: nothing is still to come.
  void Close() { about_ = About::kNothing; }
  /// How long more to wait for the answer, in milliseconds (0 once the time is up), or -1 where no
  /// question is out.
  int Wait() const;

 private:
  using Clock = std::chrono::steady_clock;
  About about_ = About::kNothing;
  Clock::time_point due_;
  size_t set_aside_ = 0;  // answers still to come to questions given up on
};
