// Input that no one should send, sent anyway: each run ends as written or with one clear line and
// the right exit status, and leaves no message file behind.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const std::string kAnswers = "feat\ncore\nsubject\n\n\n\n";

// A stand-in git that keeps the message it was given, so the bytes can be compared.
class HostileRun : public testing::Test {
 protected:
  RunResult Commit(Invocation call) {
    call.env.push_back({"PATH", git_.path_list()});
    call.env.push_back({"TMPDIR", tmp_.path()});
    return RunProgram(call);
  }
  void ExpectNoMessageFileLeft() { EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{}); }
  std::string Message() { return git_.message(); }

  FakeGit git_{std::string(FakeGit::kKeepMessage) + "wc -c < \"$last\"\n"};
  TempDir tmp_;
};

TEST_F(HostileRun, AnswerLineOf64MiBIsCommittedWhole) {
  SKIP_UNDER_WRAPPER("64 MiB takes minutes there");
  const std::string subject(64 << 20, 's');
  Invocation call;
  call.input = "1\ncore\n" + subject + "\n\n\n\n";
  const RunResult r = Commit(call);
  EXPECT_EQ(r.exit_code, 0);
  const std::string message = "feat(core): " + subject + "\n\n";
  EXPECT_TRUE(r.out.ends_with("\n" + std::to_string(message.size()) + "\n"));
  EXPECT_TRUE(Message() == message);  // not EXPECT_EQ: a failure would print 64 MiB
  ExpectNoMessageFileLeft();
}

// A long answer takes room as it grows, not ahead of it, so it fits where the system allows
// little address space.
TEST_F(HostileRun, LongAnswerFitsATightAddressSpace) {
  SKIP_UNDER_WRAPPER("the wrapper needs the address space itself");
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer needs far more address space than the limit";
#endif
  if (UnderWrapper()) {
    GTEST_SKIP() << "the wrapper needs far more address space than the limit";
  }
  const std::string subject(8 << 20, 's');
  Invocation call;
  call.input = "1\ncore\n" + subject + "\n\n\n\n";
  call.address_space_limit = 256L << 20;
  const RunResult r = Commit(call);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(Message() == "feat(core): " + subject + "\n\n");
  ExpectNoMessageFileLeft();
}

TEST_F(HostileRun, NulBytesAndMalformedUtf8PassThroughUnchanged) {
  SKIP_UNDER_WRAPPER("six runs take long there");
  const std::string nul("a\0b", 3);
  Invocation call;
  // The type answers with NUL and malformed bytes are no type; "7" is.
  call.input = nul + "\n\xff\n7\n" + "sc\xc0pe" + nul + "\n" + "\xed\xa0\x80su" + nul + "\n" + nul +
               "\xfe\n" + "\xe4\xb8" + "\n" + nul + "\n";
  const RunResult r = Commit(call);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(Message(), "test(sc\xc0pe" + nul + "): \xed\xa0\x80su" + nul + "\n\n" + nul +
                           "\xfe\n\n" + "BREAKING CHANGE: \xe4\xb8\n\nCloses fix " + nul);
  EXPECT_EQ(r.out.substr(0, TypeList().size()), TypeList());
  ExpectNoMessageFileLeft();
}

TEST_F(HostileRun, UnreadableOrMissingInputEndsWithoutCommitting) {
  static const struct {
    std::string name;
    std::string stdin_path;
    bool close_stdin;
    std::string line;
  } kCases[] = {
      {"directory", "/", false, "read standard input: is a directory; nothing committed\n"},
      {"closed", "", true, "input ended before an answer; nothing committed\n"},
      {"/dev/null", "/dev/null", false, "input ended before an answer; nothing committed\n"},
  };
  for (const auto& c : kCases) {
    if (c.close_stdin && UnderWrapper()) {
      continue;  // a wrapper's own log file takes the closed descriptor's number
    }
    SCOPED_TRACE(c.name);
    Invocation call;
    call.stdin_path = c.stdin_path;
    if (c.close_stdin) {
      call.closed = {0};
    }
    const RunResult r = Commit(call);
    EXPECT_EQ(r.out, TypeList() + "选择或输入一个提交类型(必填): " + c.line);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(ListDir(git_.dir()), std::vector<std::string>{"git"});
    ExpectNoMessageFileLeft();
  }
}

TEST_F(HostileRun, GitPrinting64MiBIsShownWhole) {
  SKIP_UNDER_WRAPPER("64 MiB takes minutes there");
  FakeGit loud("head -c 67108864 /dev/zero | tr '\\0' x\n");
  Invocation call;
  call.input = kAnswers;
  call.env = {{"PATH", loud.path_list()}, {"TMPDIR", tmp_.path()}};
  const RunResult r = RunProgram(call);
  EXPECT_EQ(r.exit_code, 0);
  // Not EXPECT_EQ: a failure would print 64 MiB.
  EXPECT_TRUE(r.out == AnsweredDialogue() + std::string(64 << 20, 'x') + "\n");
  ExpectNoMessageFileLeft();
}

TEST(ClosedOutput, CommitsExactlyTheComposedMessage) {
  SKIP_UNDER_WRAPPER("the wrapper takes the closed descriptors itself");
  Repo repo;
  TempDir tmp;
  for (const std::vector<int>& closed : {std::vector<int>{1}, std::vector<int>{1, 2}}) {
    Invocation call;
    call.input = "fix\ncore\nquiet run\nno one is watching\n\n\n";
    call.cwd = repo.path();
    call.closed = closed;
    call.env = {{"TMPDIR", tmp.path()}};
    const RunResult r = RunProgram(call);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(repo.Git("git log -1 --format=%B"), "fix(core): quiet run\n\nno one is watching\n\n");
    EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{});
    repo.Git("echo more >> hello.txt && git add hello.txt");
  }
}

TEST(ClosedOutput, RejectedCommandLineStillExitsWithTwo) {
  SKIP_UNDER_WRAPPER("the wrapper takes the closed descriptors itself");
  Invocation call;
  call.args = {"-x"};
  call.closed = {1, 2};
  EXPECT_EQ(RunProgram(call).exit_code, 2);
}

}  // namespace
