// The dialogue at a real terminal: a pseudo-terminal stands in for the user's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "harness.h"

namespace {

// The program on a pseudo-terminal, with a stand-in git that keeps the message it was given.
class TerminalRun : public testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    const std::string slave = ptsname(master_);
    const std::string path = git_.path_list();
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      int fd = open(slave.c_str(), O_RDWR);  // becomes the controlling terminal
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      close(master_);
      setenv("PATH", path.c_str(), 1);
      execl(TIJIAO_BINARY, "git-tijiao", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  void TearDown() override {
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  // Reads what the terminal shows until `text` has appeared; false after five seconds without it.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (screen_.find(text, seen_) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p = {master_, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        return false;
      }
      char buffer[4096];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) {
        return false;
      }
      screen_.append(buffer, static_cast<size_t>(n));
    }
    seen_ = screen_.find(text, seen_) + text.size();
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // The exit status, once the program has ended.
  int ExitCode() {
    std::string rest;
    WaitFor("\x01never");  // drain until the terminal closes
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  bool StillWaiting() { return waitpid(pid_, nullptr, WNOHANG) == 0; }

  FakeGit git_{"for last; do :; done\ncp \"$last\" \"$(dirname \"$0\")/message\"\n"};
  int master_ = -1;
  pid_t pid_ = -1;
  std::string screen_;
  size_t seen_ = 0;
};

TEST_F(TerminalRun, PromptsShowBeforeTypingAndEndOfInputSkipsAnOptionalAnswer) {
  ASSERT_TRUE(WaitFor("[8] chore:\t构建变动\r\n选择或输入一个提交类型(必填): "));
  Type("1\n");
  ASSERT_TRUE(WaitFor("说明本次提交的影响范围(必填): "));
  Type("core\n");
  ASSERT_TRUE(WaitFor("对本次提交进行简短描述(必填): "));
  Type("typed at a terminal\n");
  ASSERT_TRUE(WaitFor("对本次提交进行完整描述(选填): "));
  Type("\x04");  // the end-of-input key, with nothing typed
  ASSERT_TRUE(WaitFor("进行描述(选填): "));
  EXPECT_TRUE(StillWaiting());  // the next question waits for the user as usual
  Type("\n");
  ASSERT_TRUE(WaitFor("列出关闭的issues(选填): "));
  Type("\n");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(ReadFile(git_.dir() + "/message"), "feat(core): typed at a terminal\n\n");
}

TEST_F(TerminalRun, EndOfInputAtTheTypeQuestionEndsWithoutCommitting) {
  ASSERT_TRUE(WaitFor("选择或输入一个提交类型(必填): "));
  Type("\x04");
  EXPECT_TRUE(WaitFor("input ended before an answer; nothing committed\r\n"));
  EXPECT_EQ(ExitCode(), 1);
  EXPECT_EQ(ListDir(git_.dir()), std::vector<std::string>{"git"});
}

}  // namespace
