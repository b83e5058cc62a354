#include "history.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Strings = std::vector<std::string>;

std::string Log(std::initializer_list<std::string> messages) {
  std::string log;
  for (const std::string& message : messages) {
    log += message + '\0';
  }
  return log;
}

// Messages in this program's layout give back every answer; others give what parses of them.
TEST(ParseHistory, ReadsEachFieldBackMostRecentFirst) {
  const std::string in_this_layout =
      "fix(解析器): 修复空输入\n\n对空行也返回错误\n\nBREAKING CHANGE: 旧接口去掉\n\nCloses fix "
      "#12\n";
  const EarlierAnswers answers = ParseHistory(Log({
      in_this_layout,
      "feat(io)!: stream the output\n\nA body written\nover two lines.\n\nSigned-off-by: A <a@b>\n",
      "Merge branch 'topic'\n",
      "docs: no scope\n",
      "fix(解析器): 修复空输入\n",  // the same answers again: each once
      "chore(io): bump\n\nCloses fix #7\n",
  }));
  EXPECT_EQ(answers.Of(Field::kType), (Strings{"fix", "feat", "docs", "chore"}));
  EXPECT_EQ(answers.Of(Field::kScope), (Strings{"解析器", "io"}));
  EXPECT_EQ(answers.Of(Field::kSubject), (Strings{"修复空输入", "stream the output",
                                                  "Merge branch 'topic'", "no scope", "bump"}));
  EXPECT_EQ(answers.Of(Field::kBody),
            (Strings{"对空行也返回错误", "A body written over two lines."}));
  EXPECT_EQ(answers.Of(Field::kBreakingChange), (Strings{"旧接口去掉"}));
  EXPECT_EQ(answers.Of(Field::kCloses), (Strings{"#12", "#7"}));
}

TEST(ParseHistory, OrdersScopesByUseThenRecency) {
  const EarlierAnswers answers = ParseHistory(Log({
      "feat(ui): a\n",
      "fix(core): b\n",
      "fix(db): c\n",
      "feat(core): d\n",
      "docs(db): e\n",
      "fix(db): f\n",
  }));
  EXPECT_EQ(answers.Of(Field::kScope), (Strings{"ui", "core", "db"}));
  EXPECT_EQ(answers.scopes_by_use, (Strings{"db", "core", "ui"}));
}

// The byte limit may cut the last message short: it is left out. No history, nothing.
TEST(ParseHistory, LeavesOutAMessageCutShort) {
  std::string log = Log({"feat(a): one\n"}) + "fix(b): cut sh";
  EXPECT_EQ(ParseHistory(log).Of(Field::kScope), (Strings{"a"}));
  EXPECT_TRUE(ParseHistory("").Of(Field::kSubject).empty());
}

}  // namespace
