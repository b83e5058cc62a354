#include "replies.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "output.h"

void Owe(const Key& key, TerminalHabits::Owed* owed) {
  if (key.kind == Key::Kind::kDeviceAttributes) {
    owed->attributes = std::max(0, owed->attributes - 1);
  } else if (key.kind == Key::Kind::kTerminalVersion) {
    owed->version = false;
  } else if (key.kind == Key::Kind::kModeReport) {
    owed->mode = false;
  } else {
    return;
  }
  owed->heard = true;
}

void ReadOwedAnswers(int in_fd, int out_fd, TerminalHabits* habits) {
  // Answers still owed would come after raw mode ends and be read by the shell as typing. One
  // more "what are you", which every terminal answers, after all it was asked before, is read
  // for; whatever comes meanwhile goes. A terminal that has answered will answer again, however
  // slow its link or loaded its machine: it is waited for up to kOwedWait. One that may yet (its
  // first question is younger than the longest wait) is waited for up to that longest wait; one
  // that never did, for the time learned.
  using Clock = std::chrono::steady_clock;
  WriteAll(out_fd, kAskAttributes);
  const Clock::time_point asked = Clock::now();
  const bool young =
      asked - habits->owed.since < std::chrono::milliseconds(AnswerTime::kLongestWait);
  const int wait = habits->owed.heard ? kOwedWait
                   : young            ? AnswerTime::kLongestWait
                                      : habits->answer_time.wait();
  const Clock::time_point until = asked + std::chrono::milliseconds(wait);
  int due = habits->owed.attributes + 1;
  KeyDecoder decoder;
  std::string pending;
  for (Clock::time_point now = asked; due > 0 && now < until; now = Clock::now()) {
    pollfd fd = {in_fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
    if (poll(&fd, 1, static_cast<int>(left.count()) + 1) <= 0) {
      continue;
    }
    char chunk[256];
    const ssize_t n = read(in_fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      break;
    }
    pending.append(chunk, static_cast<size_t>(n));
    Key key;
    while (!pending.empty() && decoder.Next(pending, false, &key)) {
      due -= key.kind == Key::Kind::kDeviceAttributes ? 1 : 0;
      pending.erase(0, key.size);
    }
  }
  const bool heard = habits->owed.heard;
  habits->owed = TerminalHabits::Owed{};
  habits->owed.heard = heard;
}
