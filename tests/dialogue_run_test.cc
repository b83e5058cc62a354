// The program run as users run it: answers piped in, the command line as typed.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The usage screen below its heading; the tests put "Usage of" and the name the program was called
// by in front of it.
const std::string kUsage =
    "  -S\t对commit进行签名\n"
    "  -amend\n"
    "    \t覆盖上次提交信息\n"
    "  -author\n"
    "    \t关于本软件开发者\n";

// A git that shows the message it was given and how it was called.
class DialogueRun : public testing::Test {
 protected:
  // The script writes its arguments, each followed by "|", to a file beside itself. The empty loop
  // leaves `last` holding the final argument, the message file, and `cat` prints it, so the
  // message ends the program's own output.
  DialogueRun()
      : git_(
            "printf '%s|' \"$@\" > \"$(dirname \"$0\")/args\"\n"
            "for last; do :; done\n"
            "cat \"$last\"\n") {}

  RunResult Answer(const std::string& input, std::vector<std::string> args = {}) {
    Invocation call;
    call.args = std::move(args);
    call.input = input;
    call.env = {{"PATH", git_.path_list()}};
    return RunProgram(call);
  }
  // The directory starts with the script alone, so a second entry means it ran. That entry stays
  // for the rest of the test: in a loop, this tells of all the runs so far.
  bool GitRan() const { return ListDir(git_.dir()).size() > 1; }
  std::string GitArgs() const { return ReadFile(git_.dir() + "/args"); }

  FakeGit git_;
};

TEST_F(DialogueRun, ComposesTheMessageFromSixPipedAnswers) {
  // Type 2 is fix. The two empty lines skip the body and the breaking change, which leave no gap
  // in the message.
  const RunResult r = Answer("2\nparser\nhandle empty input\n\n\n#12\n");
  EXPECT_EQ(r.out, AnsweredDialogue() + "fix(parser): handle empty input\n\nCloses fix #12\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_code, 0);
  // Only the first nine characters are compared, since the message file's path follows.
  EXPECT_EQ(GitArgs().substr(0, 9), "commit|-F");
}

TEST_F(DialogueRun, AsksAgainAfterRejectedAnswers) {
  // Three lines go to the type (a mere prefix, an empty line, then feat), two to the scope
  // (blanks, core) and two to the subject. The input ends before the issues question, which counts
  // as skipped.
  const RunResult r = Answer("fea\n\nfeat\n  \ncore\n\nsubject\nbody\nbreaks\n");
  const std::string type_round = TypeList() + "选择或输入一个提交类型(必填): \n";
  EXPECT_EQ(r.out, type_round + type_round + type_round +
                       "说明本次提交的影响范围(必填): \n"
                       "说明本次提交的影响范围(必填): \n"
                       "对本次提交进行简短描述(必填): \n"
                       "对本次提交进行简短描述(必填): \n"
                       "对本次提交进行完整描述(选填): \n"
                       "如果当前代码版本与上一版本不兼容, "
                       "对变动、变动的理由及迁移的方法进行描述(选填): \n"
                       "如果本次提交针对某个issue, 列出关闭的issues(选填): "
                       "\n"
                       "feat(core): subject\n\nbody\n\nBREAKING CHANGE: breaks\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(DialogueRun, EndOfInputAtARequiredQuestionCommitsNothing) {
  // The input ends at the type, scope and subject questions in turn, then after a rejected type,
  // and last in a line of blanks with no line feed.
  for (const std::string input : {"", "feat\n", "feat\nscope\n", "bogus\n", "feat\nscope\n \t"}) {
    SCOPED_TRACE(input);
    const RunResult r = Answer(input);
    EXPECT_TRUE(r.out.ends_with("input ended before an answer; nothing committed\n")) << r.out;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_FALSE(GitRan());
  }
}

TEST_F(DialogueRun, TakesALastLineWithoutLineFeedAndSkipsMissingOptionalAnswers) {
  const RunResult r = Answer("chore\nbuild\nbump");
  EXPECT_TRUE(r.out.ends_with("(选填): \nchore(build): bump\n")) << r.out;
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(DialogueRun, PassesTheSwitchesToGit) {
  // A later switch overrides an earlier one, so "-S=0 -S" signs. The first plain word or "--" ends
  // the switches: in "-amend false" the word is no value, and amending stays on.
  static const struct {
    std::vector<std::string> args;
    std::string_view git_args;
  } kCases[] = {
      {{}, "commit|-F|"},
      {{"-amend"}, "commit|--amend|-F|"},
      {{"--S=true"}, "commit|-S|-F|"},
      {{"-S", "-amend"}, "commit|--amend|-S|-F|"},
      {{"-amend", "false"}, "commit|--amend|-F|"},
      {{"-S=0", "-S"}, "commit|-S|-F|"},
      {{"-S", "-S=FALSE"}, "commit|-F|"},
      {{"commit", "-author"}, "commit|-F|"},
      {{"--", "-author"}, "commit|-F|"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const RunResult r = Answer("1\na\nb\n\n\n\n", c.args);
    EXPECT_EQ(r.exit_code, 0);
    // The closing "|" in each expected prefix makes it match whole arguments; the path after it
    // varies.
    EXPECT_TRUE(GitArgs().starts_with(c.git_args)) << GitArgs();
  }
}

TEST_F(DialogueRun, HelpShowsTheUsageScreenAlone) {
  SKIP_UNDER_WRAPPER("it needs the program's own name in the usage screen");
  // Even "-h=false" asks for help.
  for (const std::string arg : {"-h", "-help", "--help", "-h=false"}) {
    SCOPED_TRACE(arg);
    Invocation call;
    call.argv0 = "./git-tijiao";
    call.args = {arg};
    call.input = "1\na\nb\n\n\n\n";
    const RunResult r = RunProgram(call);
    EXPECT_EQ(r.err, "Usage of ./git-tijiao:\n" + kUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 0);
  }
}

TEST_F(DialogueRun, RejectedCommandLineEndsBeforeAnyQuestion) {
  SKIP_UNDER_WRAPPER("it needs the program's own name in the usage screen");
  // The whole line is parsed before a switch acts, so "-author -x" fails on -x, and the first
  // error wins over a later -h. Escape bytes in a value are shown as text.
  static const struct {
    std::vector<std::string> args;
    std::string message;
  } kCases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"-s"}, "flag provided but not defined: -s"},
      {{"--foo=bar"}, "flag provided but not defined: -foo"},
      {{"-amend=yes"}, "invalid boolean value \"yes\" for -amend: parse error"},
      {{"-amend="}, "invalid boolean value \"\" for -amend: parse error"},
      {{"-author", "-x"}, "flag provided but not defined: -x"},
      {{"-x", "-h"}, "flag provided but not defined: -x"},
      {{"---author"}, "bad flag syntax: ---author"},
      {{"-S=\x1b[2J"}, "invalid boolean value \"\\x1b[2J\" for -S: parse error"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Invocation call;
    call.argv0 = "git-tijiao";
    call.args = c.args;
    // Full answers are supplied so that a dialogue started by mistake would run through to git and
    // be noticed.
    call.input = "1\na\nb\n\n\n\n";
    call.env = {{"PATH", git_.path_list()}};
    const RunResult r = RunProgram(call);
    EXPECT_EQ(r.err, c.message + "\nUsage of git-tijiao:\n" + kUsage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_FALSE(GitRan());
  }
}

TEST_F(DialogueRun, AnEmptyArgumentVectorRunsTheDialogue) {
  SKIP_UNDER_WRAPPER("a wrapper cannot pass on an empty argument vector");
  Invocation call;
  // With no arguments at all, not even the program's name is there to read.
  call.empty_argv = true;
  call.input = "1\na\nb\n\n\n\n";
  call.env = {{"PATH", git_.path_list()}};
  const RunResult r = RunProgram(call);
  EXPECT_EQ(r.out, AnsweredDialogue() + "feat(a): b\n");
  EXPECT_EQ(r.exit_code, 0);
}

}  // namespace
