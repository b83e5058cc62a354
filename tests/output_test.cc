#include "output.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

void Ignore(int) {}

// A blocking pipe write that a signal interrupts returns what it wrote so far, so a reader that
// lags behind and a stream of timer signals give many partial writes at arbitrary offsets.
TEST(WritePieces, ResumesMidPieceAfterPartialWrites) {
  const std::string big(3 << 20, 'x');
  std::string numbered;
  for (int i = 0; i < 100000; ++i) {
    numbered += std::to_string(i) + ',';
  }
  const PiecedText text{{"head ", "", big, "|", numbered, "", big, " tail"}};

  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string got;
  // The timer's signals are the writer's: the reader starts with them blocked, since one would
  // end its read loop early.
  sigset_t timer_signal;
  sigemptyset(&timer_signal);
  sigaddset(&timer_signal, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &timer_signal, nullptr);
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) {
      got.append(buf, static_cast<size_t>(n));
      if (got.size() % 8 == 0) {
        usleep(10);
      }
    }
  });

  pthread_sigmask(SIG_UNBLOCK, &timer_signal, nullptr);
  struct sigaction act = {};
  struct sigaction old_act = {};
  act.sa_handler = Ignore;  // no SA_RESTART: the write returns early
  sigaction(SIGALRM, &act, &old_act);
  itimerval every_ms = {{0, 1000}, {0, 1000}};
  itimerval stop = {};
  setitimer(ITIMER_REAL, &every_ms, nullptr);
  Error err;
  const bool ok = WritePieces(fds[1], text, "write pipe", &err);
  setitimer(ITIMER_REAL, &stop, nullptr);
  sigaction(SIGALRM, &old_act, nullptr);
  close(fds[1]);
  reader.join();
  close(fds[0]);

  EXPECT_TRUE(ok) << err.text;
  EXPECT_TRUE(got == text.Joined()) << "got " << got.size() << " bytes of " << text.size();
}

TEST(WritePieces, ReportsTheSystemsReason) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  struct sigaction act = {};
  struct sigaction old_act = {};
  act.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &act, &old_act);
  Error err;
  EXPECT_FALSE(WritePieces(fds[1], PiecedText{{"a", "b"}}, "write pipe", &err));
  sigaction(SIGPIPE, &old_act, nullptr);
  EXPECT_EQ(err.text, "write pipe: broken pipe");
  close(fds[1]);
}

}  // namespace
