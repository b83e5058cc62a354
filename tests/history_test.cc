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

// Someone else wrote the history: what it brings is answer text as a user could type it, each
// field through the door for outside text; entries equal after that are one, empty ones none.
TEST(ParseHistory, TakesEveryFieldThroughTheDoorForOutsideText) {
  const std::string osc52 = "\x1b]52;c;aGVsbG8=\x07";
  const EarlierAnswers answers = ParseHistory(Log({
      "fix(co" + osc52 + "re): sub" + osc52 +
          "ject\n\nbo\x1b[2J\x1b[3Jdy\n\nBREAKING CHANGE: "
          "\xc2\x9d"
          "0;title\x07gone\n\nCloses fix #1\x08\x7f\n",
      "fix(a\u200Bb): x\n\n\u202Ereversed\xff\n",
      "fix(ab): y\n",
      "fix(\x1b[31m): \u200B\n",
  }));
  EXPECT_EQ(answers.Of(Field::kScope), (Strings{"core", "ab"}));
  EXPECT_EQ(answers.Of(Field::kSubject), (Strings{"subject", "x", "y"}));
  EXPECT_EQ(answers.Of(Field::kBody), (Strings{"body", "reversed\uFFFD"}));
  EXPECT_EQ(answers.Of(Field::kBreakingChange), (Strings{"gone"}));
  EXPECT_EQ(answers.Of(Field::kCloses), (Strings{"#1"}));
  EXPECT_EQ(answers.scopes_by_use, (Strings{"ab", "core"}));
  EXPECT_EQ(answers.HeadOf(Field::kScope), "core");
}

// HEAD's own answers, an empty one where it has none, for -amend's first Up.
TEST(ParseHistory, KeepsHeadsOwnAnswers) {
  const EarlierAnswers answers =
      ParseHistory(Log({"build(deps): bump\n", "feat(ui): older\n\nan older body\n"}));
  EXPECT_EQ(answers.HeadOf(Field::kType), "build");
  EXPECT_EQ(answers.HeadOf(Field::kSubject), "bump");
  EXPECT_EQ(answers.HeadOf(Field::kBody), "");
  EXPECT_EQ(answers.Of(Field::kBody), (Strings{"an older body"}));
}

}  // namespace
