/*
 * Turns argument lists into a CommandLine and compares its action, switches and message with
 * tables of expected values. The rows are independent: ReadCommandLine gets a fresh vector for
 * each one, and nothing carries over. Messages and the usage text are compared whole, so a changed
 * word or space fails here.
 */
#include "entry.h"

#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

// The last setting of a switch wins: "-S=0" then "-S" ends as true, while "-S" then "-S=FALSE"
// ends as false. One dash and two mean the same.
TEST(ReadCommandLine, SetsTheSwitches) {
  static const struct {
    std::vector<std::string> args;
    bool amend, S, author;
  } kCases[] = {
      {{}, false, false, false},
      {{"-amend"}, true, false, false},
      {{"--amend=true"}, true, false, false},
      {{"-S=0", "-S"}, false, true, false},
      {{"-S", "-S=FALSE"}, false, false, false},
      {{"-amend", "false"}, true, false, false},  // values never come from the next argument
      {{"-author", "-amend", "-S"}, true, true, true},
      {{"commit", "-author"}, false, false, false},  // the first non-option ends the options
      {{"--", "-author"}, false, false, false},
      {{"-", "-author"}, false, false, false},
      {{"", "-author"}, false, false, false},
      {{"-amend=1", "-S=t", "-author=T"}, true, true, true},
      {{"-amend=True", "-amend=f"}, false, false, false},
      {{"-amend=TRUE", "-S=F", "-S=False", "-author=0"}, true, false, false},
  };
  for (const auto& c : kCases) {
    // Names the row in a failure, since the same expectations serve the whole table.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ReadCommandLine(c.args);
    EXPECT_EQ(line.action, Action::kRun);
    EXPECT_EQ(line.options.amend, c.amend);
    EXPECT_EQ(line.options.S, c.S);
    EXPECT_EQ(line.options.author, c.author);
  }
}

TEST(ReadCommandLine, HelpWinsUnlessAnErrorCameFirst) {
  // Reading stops at the help option, so the "-x" after "-h" is never complained about. A value is
  // ignored: "-h=false" still asks for help.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-h"}, {"-help"}, {"--help"}, {"-h=false"}, {"--h=whatever"}, {"-amend", "-h", "-x"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    EXPECT_EQ(ReadCommandLine(args).action, Action::kHelp);
  }
}

// Unknown options are reported with one dash and without their value, so "--foo=bar" gives "-foo".
// The value starts after the first "=", which makes "a=b" the value of "-S=a=b". Syntax errors
// repeat the argument as typed.
TEST(ReadCommandLine, RejectsWithTheExactMessage) {
  static const struct {
    std::vector<std::string> args;
    std::string_view message;
  } kCases[] = {
      {{"-x"}, "flag provided but not defined: -x"},
      {{"-s"}, "flag provided but not defined: -s"},
      {{"-Amend"}, "flag provided but not defined: -Amend"},
      {{"--foo=bar"}, "flag provided but not defined: -foo"},
      {{"-x", "-h"}, "flag provided but not defined: -x"},
      {{"-author", "-x"}, "flag provided but not defined: -x"},
      {{"-amend=yes"}, R"(invalid boolean value "yes" for -amend: parse error)"},
      {{"-amend="}, R"(invalid boolean value "" for -amend: parse error)"},
      {{"-S=on"}, R"(invalid boolean value "on" for -S: parse error)"},
      {{"-S=tRUE"}, R"(invalid boolean value "tRUE" for -S: parse error)"},
      {{"-S= 1"}, R"(invalid boolean value " 1" for -S: parse error)"},
      {{"-S=a=b"}, R"(invalid boolean value "a=b" for -S: parse error)"},
      {{"-author=\x1b]0;x\a"}, R"(invalid boolean value "\x1b]0;x\a" for -author: parse error)"},
      {{"-amend=是"}, R"(invalid boolean value "是" for -amend: parse error)"},
      {{"---author"}, "bad flag syntax: ---author"},
      {{"-=1"}, "bad flag syntax: -=1"},
      {{"--=1"}, "bad flag syntax: --=1"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const CommandLine line = ReadCommandLine(c.args);
    EXPECT_EQ(line.action, Action::kRejected);
    EXPECT_EQ(line.message, c.message);
  }
}

// Capitals sort before small letters, which puts -S first. A one-letter name keeps its description
// on the same line; longer names push it to the next.
TEST(UsageText, ListsTheOptionsSortedByName) {
  EXPECT_EQ(UsageText("./bin/git-tijiao"),
            "Usage of ./bin/git-tijiao:\n"
            "  -S\t对commit进行签名\n"
            "  -amend\n"
            "    \t覆盖上次提交信息\n"
            "  -author\n"
            "    \t关于本软件开发者\n");
}

}  // namespace
