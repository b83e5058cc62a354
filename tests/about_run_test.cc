// The about block, shown by -author.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"

namespace {

// Standard output is compared with this whole text, so both rows of forty dashes and the last
// newline count.
const std::string kAbout = std::string("welcome to our website ") + TIJIAO_ABOUT_SITE + "\n" +
                           std::string(40, '-') + "\n腾讯扣扣：" + TIJIAO_ABOUT_MESSAGING +
                           "\n电子邮箱：" + TIJIAO_ABOUT_MAIL + "\n" + std::string(40, '-') + "\n" +
                           TIJIAO_ABOUT_NOTICE + "\n";

TEST(AboutRun, PrintsSixLinesAndRunsNothingElse) {
  SKIP_UNDER_WRAPPER("it runs the program itself");
  // Were this git run, it would leave a file "ran" beside itself, and the listing below would show
  // two names.
  FakeGit git("touch \"$(dirname \"$0\")/ran\"\n");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-author"}, {"-author", "-amend", "-S"}, {"-S", "--author=true", "ignored"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    Invocation call;
    call.args = args;
    call.input = "1\na\nb\n\n\n\n";
    call.env = {{"PATH", git.path_list()}};
    const RunResult r = RunProgram(call);
    EXPECT_EQ(r.out, kAbout);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(ListDir(git.dir()), std::vector<std::string>{"git"});
  }
}

TEST(AboutRun, EndsAtOnceWithStandardInputHeldOpenAndUnread) {
  SKIP_UNDER_WRAPPER("it runs the program itself");
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const std::string waiting = "1\na\nb\n";
  ASSERT_EQ(write(in[1], waiting.data(), waiting.size()), static_cast<ssize_t>(waiting.size()));
  pid_t pid = fork();
  // The child keeps its copy of the pipe's write end too, so its standard input never reaches an
  // end: a program that read up to there would hang.
  if (pid == 0) {
    dup2(in[0], 0);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execl(TIJIAO_BINARY, "git-tijiao", "-author", static_cast<char*>(nullptr));
    _exit(127);
  }
  // waitpid leaves `status` alone while the child runs, so -1 still there after 500 waits of 10
  // ms, about five seconds, means it has not ended.
  int status = -1;
  for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i) {
    usleep(10000);
  }
  if (status == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << "-author waited for standard input";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Everything written is still in the pipe: nothing was read.
  close(in[1]);
  // With the write end closed and the child reaped, a drained pipe makes read return 0 rather than
  // block.
  char buffer[64];
  EXPECT_EQ(read(in[0], buffer, sizeof buffer), static_cast<ssize_t>(waiting.size()));
  close(in[0]);
}

}  // namespace
