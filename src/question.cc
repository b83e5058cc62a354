#include "question.h"

#include <algorithm>

void TerminalQuestion::Ask(About about) {
  about_ = about;
  due_ = Clock::now() + std::chrono::milliseconds(kAnswerWait);
}

TerminalQuestion::Answer TerminalQuestion::Answered() {
  if (set_aside_ > 0) {
    --set_aside_;  // answers come in the order of their questions
    return Answer::kSetAside;
  }
  if (!out()) {
    return Answer::kUnasked;
  }
  about_ = About::kNothing;
  return Answer::kOurs;
}

void TerminalQuestion::GiveUp() {
  if (out()) {
    ++set_aside_;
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
