#include "signals.h"

#include <gtest/gtest.h>

namespace {

// Every signal has a bit, the last real-time one too; the keys' and the shell's four come first,
// then any other that ends a run, never one of job control or a child's end.
TEST(EndingSignalIn, TakesTheFourFirstThenAnyOtherThatEndsARun) {
  EXPECT_EQ(EndingSignalIn(0), 0);
  EXPECT_EQ(EndingSignalIn(SignalBit(SIGRTMAX)), SIGRTMAX);
  EXPECT_EQ(EndingSignalIn(SignalBit(SIGALRM) | SignalBit(SIGTERM)), SIGTERM);
  EXPECT_EQ(EndingSignalIn(SignalBit(SIGUSR1) | SignalBit(SIGWINCH)), SIGUSR1);
  EXPECT_EQ(EndingSignalIn(SignalBit(SIGWINCH) | SignalBit(SIGCONT) | SignalBit(SIGTSTP) |
                           SignalBit(SIGCHLD)),
            0);
  for (int sig : SignalsEndingByDefault()) {
    SCOPED_TRACE(sig);
    EXPECT_TRUE(IsEnding(sig));
    EXPECT_NE(sig, SIGPIPE);
    EXPECT_NE(sig, SIGXFSZ);
  }
}

}  // namespace
