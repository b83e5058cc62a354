// The dialogue at a terminal that has no line editor (TERM=dumb): answers are read in the
// terminal's own line mode, as through a pipe. A pseudo-terminal stands in for the user's.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "harness.h"

namespace {

class DumbTerminalRun : public testing::Test {
 protected:
  Invocation Call() const {
    Invocation call;
    call.env = {{"PATH", git_.path_list()}, {"TERM", "dumb"}};
    return call;
  }
  FakeGit git_{FakeGit::kKeepMessage};
};

TEST_F(DumbTerminalRun, PromptsShowBeforeTypingAndEndOfInputSkipsAnOptionalAnswer) {
  TerminalSession session(Call());
  ASSERT_TRUE(session.WaitFor("[8] chore:\t构建变动\r\n选择或输入一个提交类型(必填): "));
  session.Type("1\n");
  ASSERT_TRUE(session.WaitFor("说明本次提交的影响范围(必填): "));
  session.Type("core\n");
  ASSERT_TRUE(session.WaitFor("对本次提交进行简短描述(必填): "));
  session.Type("typed at a terminal\n");
  ASSERT_TRUE(session.WaitFor("对本次提交进行完整描述(选填): "));
  session.Type("\x04");  // the end-of-input key, with nothing typed
  ASSERT_TRUE(session.WaitFor("进行描述(选填): "));
  EXPECT_TRUE(session.Running());  // the next question waits for the user as usual
  session.Type("\n");
  ASSERT_TRUE(session.WaitFor("列出关闭的issues(选填): "));
  session.Type("\n");
  const int status = session.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(git_.message(), "feat(core): typed at a terminal\n\n");
}

TEST_F(DumbTerminalRun, EndOfInputAtTheTypeQuestionEndsWithoutCommitting) {
  TerminalSession session(Call());
  ASSERT_TRUE(session.WaitFor("选择或输入一个提交类型(必填): "));
  session.Type("\x04");
  EXPECT_TRUE(session.WaitFor("input ended before an answer; nothing committed\r\n"));
  const int status = session.Finish();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_EQ(ListDir(git_.dir()), std::vector<std::string>{"git"});
}

}  // namespace
