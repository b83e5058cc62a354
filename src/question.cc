/*
 * Matches each terminal reply to the question it belongs to and turns its delay into the wait for
 * later ones. Ask fixes a deadline, and GiveUp moves the question's start time into a queue.
 * Answered empties that queue first, so a late reply is not taken for the question now out.
 */
#include "question.h"

#include <algorithm>

void AnswerTime::Heard(std::chrono::steady_clock::duration took) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  // The current wait is the lower bound, so it never shrinks: from 100 ms, an answer after 30 ms
  // leaves 100, one after 180 gives 360, and one after 700 stops at 1000.
  wait_ = static_cast<int>(std::clamp<long long>(2 * ms, wait_, kLongestWait));
}

void AnswerTime::VersionAnswered() {
  if (version_asked_) {
    Heard(std::chrono::steady_clock::now() - *version_asked_);
    version_asked_.reset();
  }
}

void TerminalQuestion::Ask(About about, Clock::time_point now) {
  about_ = about;
  asked_ = now;
  due_ = now + std::chrono::milliseconds(time_->wait());
}

TerminalQuestion::Answer TerminalQuestion::Answered(Clock::time_point now) {
  if (!set_aside_.empty()) {
    // Answers come in the order of their questions; a late one tells the next to wait longer.
    time_->Heard(now - set_aside_.front());
    set_aside_.pop_front();
    return Answer::kSetAside;
  }
  if (!out()) {
    return Answer::kUnasked;
  }
  time_->Heard(now - asked_);
  about_ = About::kNothing;
  return Answer::kOurs;
}

void TerminalQuestion::GiveUp() {
  if (out()) {
    set_aside_.push_back(asked_);
    about_ = About::kNothing;
  }
}

int TerminalQuestion::Wait() const {
  if (!out()) {
    return -1;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due_ - Clock::now());
  return std::max(0, static_cast<int>(left.count()));
}
