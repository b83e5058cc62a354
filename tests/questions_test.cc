/*
 * Plays typed answers to the commit questions and checks what each question returns and what it
 * prints. Dialogue puts the input in a file, points descriptor 1 at another and runs one question
 * on a fresh InputReader; the tests then compare the captured text with the expected prompts.
 * Required questions ask again until an answer is usable or the input ends, while optional ones
 * take an empty answer as none.
 */
#include "questions.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"

namespace {

// Runs one question over `input` with standard output sent to a file, and returns what it printed.
template <typename Ask>
std::string Dialogue(const std::string& input, Ask ask) {
  TempDir dir;
  WriteFile(dir / "in", input);
  int in_fd = open((dir / "in").c_str(), O_RDONLY);
  int out_fd = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Descriptor 1 belongs to the whole process, so its old target is kept here and put back below;
  // otherwise the test's own report would go into the file.
  int saved = dup(1);
  dup2(out_fd, 1);
  {
    // The reader has a block of its own so that it is gone before descriptor 1 is put back and its
    // input is closed.
    InputReader reader(in_fd);
    ask(reader);
  }
  dup2(saved, 1);
  close(saved);
  close(out_fd);
  close(in_fd);
  return ReadFile(dir / "out");
}

// Overlapping matches count too, as the search resumes one byte on: "aa" is found twice in "aaa".
size_t Count(const std::string& haystack, const std::string& needle) {
  size_t n = 0;
  for (size_t pos = haystack.find(needle); pos != std::string::npos;
       pos = haystack.find(needle, pos + 1)) {
    ++n;
  }
  return n;
}

TEST(InputType, SelectsByNumberOrKeyword) {
  // Blanks around the answer do not count, no-break and ideographic spaces among them, nor do a
  // plus sign or leading zeros: "+3" and "0000000003" both pick docs.
  static const struct {
    std::string answer;
    std::string_view want;
  } kAccepted[] = {
      {"3", "docs"},
      {"03", "docs"},
      {"+3", "docs"},
      {"0000000003", "docs"},
      {" \t3\t ", "docs"},
      {"8", "chore"},
      {"refactor", "refactor"},
      {"feat", "feat"},
      {"  feat\t", "feat"},
      {"\u3000fix\u00a0", "fix"},
      {"style\r", "style"},
  };
  for (const auto& c : kAccepted) {
    SCOPED_TRACE(c.answer);
    const CommitType* got = nullptr;
    const std::string out =
        Dialogue(c.answer + "\n", [&](InputReader& in) { got = InputType(in); });
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Name, c.want);
    EXPECT_EQ(out, TypeList() + "选择或输入一个提交类型(必填): \n");
  }
}

TEST(InputType, AsksAgainWithTheWholeListAfterAnUnusableAnswer) {
  // Case counts, a full-width digit is no number, and a byte order mark or zero-width space is not
  // trimmed as a blank. The twenty nines exceed 64 bits and must not wrap round to a valid number.
  static const std::string kRejected[] = {
      "",       "   ",  "-3",   "0",   "9",     "3.0",      "3 4",        "99999999999999999999",
      "\uff13", "Feat", "FEAT", "fea", "feat.", "新的功能", "\ufefffeat", "\u200b1",
  };
  const std::string round = TypeList() + "选择或输入一个提交类型(必填): \n";
  for (const std::string& answer : kRejected) {
    SCOPED_TRACE(answer);
    const CommitType* got = nullptr;
    const std::string out =
        Dialogue(answer + "\ntest\n", [&](InputReader& in) { got = InputType(in); });
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->Name, "test");
    EXPECT_EQ(out, round + round);
  }
}

TEST(RequiredQuestions, RepeatOnlyThePromptAfterAnEmptyAnswer) {
  std::optional<std::string> got;
  std::string out =
      Dialogue(" \n\u3000\u3000\n\t\n 解析 器 \n", [&](InputReader& in) { got = InputScope(in); });
  EXPECT_EQ(got, "解析 器");
  EXPECT_EQ(Count(out, "说明本次提交的影响范围(必填): \n"), 4u);
  // Eleven Han characters of 3 bytes, 8 bytes for the bracketed word and 2 for the colon and space
  // make 43; with the line feed, four rounds print 176 bytes.
  EXPECT_EQ(out.size(), 4 * (43u + 1));

  out = Dialogue("\nsubject", [&](InputReader& in) { got = InputSubject(in); });
  EXPECT_EQ(got, "subject");  // a last line without a line feed still counts
  EXPECT_EQ(out, "对本次提交进行简短描述(必填): \n对本次提交进行简短描述(必填): \n");
}

TEST(RequiredQuestions, GiveUpWhenTheInputHasEnded) {
  // Starts non-null, so a null afterwards must come from the question.
  const CommitType* type = &CommitTypes[0];
  std::string out = Dialogue("bogus\n", [&](InputReader& in) { type = InputType(in); });
  EXPECT_EQ(type, nullptr);
  EXPECT_EQ(Count(out, "[1] feat"), 2u);  // asked again once, then the input was over

  std::optional<std::string> got = "untouched";
  out = Dialogue("  \n", [&](InputReader& in) { got = InputSubject(in); });
  EXPECT_EQ(got, std::nullopt);
  // No line feed follows the last prompt: a required question that gives up leaves it off, while
  // an optional one prints it at the end of input too.
  EXPECT_EQ(out, "对本次提交进行简短描述(必填): \n对本次提交进行简短描述(必填): ");
}

TEST(OptionalQuestions, AreAskedOnceAndAbsentWhenEmpty) {
  // The line "next" must stay unread: a question that asked again after the blank line would
  // return it.
  static const struct {
    std::string input;
    std::optional<std::string> want;
  } kCases[] = {
      {"\nnext\n", std::nullopt}, {" \t\u3000\r\nnext\n", std::nullopt},  {"", std::nullopt},
      {"  #1, #2  \n", "#1, #2"}, {"\u00a0body text\u00a0", "body text"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    std::optional<std::string> got;
    EXPECT_EQ(Dialogue(c.input, [&](InputReader& in) { got = InputBody(in); }),
              "对本次提交进行完整描述(选填): \n");
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(Dialogue(c.input, [&](InputReader& in) { got = InputBreakingChange(in); }),
              "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): \n");
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(Dialogue(c.input, [&](InputReader& in) { got = InputCloses(in); }),
              "如果本次提交针对某个issue, 列出关闭的issues(选填): \n");
    EXPECT_EQ(got, c.want);
  }
}

TEST(Prompts, HaveTheirByteLengths) {
  std::optional<std::string> ignored;
  // The added 1 is the line feed after the prompt; the answer, read from a file, does not appear
  // in the output.
  EXPECT_EQ(Dialogue("x\n", [&](InputReader& in) { ignored = InputBreakingChange(in); }).size(),
            117u + 1);
  EXPECT_EQ(Dialogue("x\n", [&](InputReader& in) { ignored = InputCloses(in); }).size(), 68u + 1);
}

}  // namespace
