/*
 * Checks the wording of signal names and of errors built from an errno value. Texts start in lower
 * case, except where the first word is an abbreviation.
 */
#include "error.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

// "Hangup" becomes "hangup", but "CPU" and "I/O" keep their capitals.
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

TEST(PosixError, PutsTheContextBeforeTheLoweredReason) {
  EXPECT_EQ(PosixError("open /x", ENOENT).text, "open /x: no such file or directory");
  EXPECT_EQ(PosixError("read standard input", EISDIR).text, "read standard input: is a directory");
}

}  // namespace
