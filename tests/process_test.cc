#include "process.h"

#include <gtest/gtest.h>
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

}  // namespace
