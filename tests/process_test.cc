#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

namespace {

TEST(SignalName, LowersOnlyAPlainLeadingWord) {
  static const struct {
    int sig;
    const char* want;
  } kCases[] = {
      {SIGHUP, "hangup"},
      {SIGKILL, "killed"},
      {SIGTRAP, "trace/breakpoint trap"},
      {SIGURG, "urgent I/O condition"},
      {SIGXCPU, "CPU time limit exceeded"},
      {SIGIO, "I/O possible"},
      {SIGTTIN, "stopped (tty input)"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(SignalName(c.sig), c.want);
  }
}

}  // namespace
