#include "process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <string>
#include <vector>

namespace {

TEST(EndText, NamesExitsAndSignals) {
  using End = CapturedRun::End;
  static const struct {
    End end;
    int code;
    bool core;
    const char* want;
  } kCases[] = {
      {End::kExited, 0, false, ""},
      {End::kExited, 3, false, "exit status 3"},
      {End::kSignaled, 9, false, "signal: killed"},
      {End::kSignaled, 15, false, "signal: terminated"},
      {End::kSignaled, 6, true, "signal: aborted (core dumped)"},
      {End::kNotStarted, 0, false, ""},
  };
  for (const auto& c : kCases) {
    CapturedRun run;
    run.end = c.end;
    run.code = c.code;
    run.core_dumped = c.core;
    EXPECT_EQ(EndText(run), c.want);
  }
}

TEST(DedupEnvironment, KeepsTheLastEntryOfEachName) {
  EXPECT_EQ(DedupEnvironment({"A=1", "B=2", "A=3", "C", "=X=1", "=X=2", ""}),
            (std::vector<std::string>{"B=2", "A=3", "C", "=X=2"}));
}

// Reads a background run's output as a wait says it is there, to its end or `limit`.
std::string ReadAll(BackgroundRun& run, size_t limit) {
  std::string out;
  while (run.Read(&out, limit)) {
    pollfd fd = {run.fd(), POLLIN, 0};
    poll(&fd, 1, -1);
  }
  return out;
}

TEST(BackgroundRun, ReadsTheOutputAsItComesWithoutItsErrors) {
  std::unique_ptr<BackgroundRun> run;
  Error err;
  ASSERT_TRUE(BackgroundRun::Start(
      "/bin/sh", {"sh", "-c", "printf abc; echo oops >&2; sleep 0.05; printf def"}, {}, &run,
      &err));
  EXPECT_EQ(ReadAll(*run, 1000), "abcdef");
  EXPECT_EQ(run->fd(), -1);
  EXPECT_TRUE(run->Succeeded());
  ASSERT_TRUE(BackgroundRun::Start("/bin/sh", {"sh", "-c", "exit 3"}, {}, &run, &err));
  EXPECT_EQ(ReadAll(*run, 1000), "");
  EXPECT_FALSE(run->Succeeded());
  EXPECT_FALSE(BackgroundRun::Start("/nonexistent", {"x"}, {}, &run, &err));
  EXPECT_EQ(err.text, "fork/exec /nonexistent: no such file or directory");
}

// Past its limit, or gone out of scope while it runs, the program is killed and waited for.
TEST(BackgroundRun, AProgramPastItsLimitOrLeftRunningIsKilled) {
  std::unique_ptr<BackgroundRun> run;
  Error err;
  ASSERT_TRUE(BackgroundRun::Start("/usr/bin/yes", {"yes"}, {}, &run, &err));
  EXPECT_EQ(ReadAll(*run, 4096).size(), 4096u);
  EXPECT_FALSE(run->Succeeded());
  ASSERT_TRUE(BackgroundRun::Start("/bin/sleep", {"sleep", "600"}, {}, &run, &err));
  run.reset();  // returns at once: the sleep is killed, not waited out
}

}  // namespace
