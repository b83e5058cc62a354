/*
 * Builds commits field by field and checks the exact bytes GenerateCommit and HeaderStart make of
 * them. FeatParser supplies the commit with only the required parts, and the table test adds
 * optional ones to it case by case.
 */
#include "message.h"

#include <gtest/gtest.h>

namespace {

Commit FeatParser() {
  Commit commit;
  commit.Type = &CommitTypes[0];
  commit.Scope = "parser";
  commit.Subject = "handle empty input";
  return commit;
}

TEST(GenerateCommit, LaysOutEachCombinationOfOptionalParts) {
  const std::string header = "feat(parser): handle empty input\n\n";
  const std::string body = "skip blank lines before the first token";
  const std::string breaking = "parse now returns an error for empty input";
  static const struct {
    bool body, breaking, closes;
    // Length in bytes of the whole message, header included: with all parts, 34 + 41 + 61 + 14 =
    // 150.
    size_t size;
    std::string_view tail;  // what follows the header and its empty line
  } kCases[] = {
      {false, false, false, 34, ""},
      {false, false, true, 48, "Closes fix #12"},
      {false, true, false, 95, "BREAKING CHANGE: parse now returns an error for empty input\n\n"},
      {true, false, false, 75, "skip blank lines before the first token\n\n"},
      {true, true, true, 150,
       "skip blank lines before the first token\n\n"
       "BREAKING CHANGE: parse now returns an error for empty input\n\n"
       "Closes fix #12"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.body << c.breaking << c.closes);
    Commit commit = FeatParser();
    if (c.body) {
      commit.Body = body;
    }
    if (c.breaking) {
      commit.BreakingChange = breaking;
    }
    if (c.closes) {
      commit.Closes = "#12";
    }
    const std::string message = GenerateCommit(commit).Joined();
    EXPECT_EQ(message, header + std::string(c.tail));
    EXPECT_EQ(message.size(), c.size);
  }
}

// The second check ties the two functions together: a subject put right after HeaderStart must
// give the beginning of the generated message.
TEST(HeaderStart, IsWhatComesBeforeTheSubject) {
  Commit commit;
  commit.Type = &CommitTypes[1];
  commit.Scope = "解析器";
  commit.Subject = "s";
  EXPECT_EQ(HeaderStart(commit), "fix(解析器): ");
  EXPECT_TRUE(GenerateCommit(commit).Joined().starts_with(HeaderStart(commit) + "s"));
}

TEST(GenerateCommit, CopiesAnswersAsTheyAre) {
  Commit commit;
  commit.Type = &CommitTypes[4];
  commit.Scope = "解析器";
  // Format directives in an answer must come out literally, not be expanded.
  commit.Subject = "100% of %s and {} and %d";
  commit.Closes = "#3, #4";
  EXPECT_EQ(GenerateCommit(commit).Joined(),
            "refactor(解析器): 100% of %s and {} and %d\n\nCloses fix #3, #4");

  commit.Subject = std::string(600, 'x');
  // The first line break comes only after the whole subject, so a long header is neither wrapped
  // nor cut. Sizes are in bytes: the prefix takes 21, as each Chinese character has three.
  EXPECT_EQ(GenerateCommit(commit).Joined().find('\n'),
            std::string("refactor(解析器): ").size() + 600);
}

}  // namespace
