#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace {

TEST(WaitStatusText, NamesExitsAndSignals) {
  EXPECT_EQ(WaitStatusText(0), "");
  EXPECT_EQ(WaitStatusText(3 << 8), "exit status 3");
  EXPECT_EQ(WaitStatusText(9), "signal: killed");
  EXPECT_EQ(WaitStatusText(15), "signal: terminated");
  EXPECT_EQ(WaitStatusText(6 | 0x80), "signal: aborted (core dumped)");
}

TEST(DedupEnvironment, KeepsTheLastEntryOfEachName) {
  EXPECT_EQ(DedupEnvironment({"A=1", "B=2", "A=3", "C", "=X=1", "=X=2", ""}),
            (std::vector<std::string>{"B=2", "A=3", "C", "=X=2"}));
}

}  // namespace
