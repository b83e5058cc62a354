#include "recall.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

constexpr std::array<std::string_view, 8> kKeywords = {"feat",     "fix",  "docs", "style",
                                                       "refactor", "perf", "test", "chore"};

// The history of these messages, the most recent first.
EarlierAnswers History(std::initializer_list<std::string> messages) {
  std::string log;
  for (const std::string& message : messages) {
    log += message + '\0';
  }
  return ParseHistory(log);
}

// Up from `answer` `times` times, each answer seen.
Strings Ups(Recall& recall, std::string answer, int times) {
  Strings seen;
  for (int i = 0; i < times; ++i) {
    if (std::optional<std::string> next = recall.Step(answer, /*down=*/false)) {
      answer = *next;
    }
    seen.push_back(answer);
  }
  return seen;
}

TEST(Recall, TabCompletesScopesOnClusterBoundariesAndListsThemOnASecondTab) {
  const EarlierAnswers history = History({"feat(编辑器): a", "fix(编译): b", "fix(编译): c"});
  Recall recall;
  recall.Give(history, Field::kScope, /*amending=*/false);
  std::vector<std::string_view> list;
  EXPECT_EQ(recall.Complete("编", false, &list), std::nullopt);  // never half of 辑 or 译
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(recall.Complete("编", true, &list), std::nullopt);
  EXPECT_EQ(list, (std::vector<std::string_view>{"编译", "编辑器"}));  // the most used first
  EXPECT_EQ(recall.Complete("编辑", false, &list), "编辑器");
  EXPECT_EQ(recall.Complete("x", true, &list), std::nullopt);
}

// With -amend, the first Up gives HEAD's own answer, an empty one too, so that Up and Enter at
// every question keep HEAD's message; the next Up goes on into older commits.
TEST(Recall, AmendingTheFirstUpGivesHeadsOwnAnswerEvenAnEmptyOne) {
  const EarlierAnswers history =
      History({"fix(io): head only",
               "feat(ui): older\n\nan older body\n\nBREAKING CHANGE: gone\n\nCloses fix #7\n"});
  for (Field field : {Field::kBody, Field::kBreakingChange, Field::kCloses}) {
    SCOPED_TRACE(static_cast<int>(field));
    Recall amending;
    amending.Give(history, field, /*amending=*/true);
    const Strings ups = Ups(amending, "", 3);
    EXPECT_EQ(ups[0], "");
    EXPECT_EQ(ups[1], history.Of(field)[0]);
    Recall not_amending;
    not_amending.Give(history, field, /*amending=*/false);
    EXPECT_EQ(Ups(not_amending, "", 1)[0], history.Of(field)[0]);
  }
  Recall subject;
  subject.Give(history, Field::kSubject, /*amending=*/true);
  EXPECT_EQ(Ups(subject, "", 3), (Strings{"head only", "older", "older"}));
}

// At the type question Up gives HEAD's type where it is one of the eight, and never another.
TEST(Recall, TheTypesFirstUpIsHeadsTypeOnlyWhereItIsOneOfTheEight) {
  Recall fix(kKeywords);
  const EarlierAnswers fix_head = History({"fix(io): x"});
  fix.Give(fix_head, Field::kType, /*amending=*/true);
  EXPECT_EQ(Ups(fix, "", 3), (Strings{"fix", "feat", "chore"}));

  Recall build(kKeywords);
  const EarlierAnswers build_head = History({"build(deps): x"});
  build.Give(build_head, Field::kType, /*amending=*/true);
  EXPECT_EQ(Ups(build, "", 2), (Strings{"chore", "test"}));
}

// An answer edited while recalled stays so while the others are stepped through, and Down past
// the newest comes back to what was being typed.
TEST(Recall, StepsThroughTheHistoryAsReadlineDoes) {
  const EarlierAnswers history = History({"fix(a): one", "fix(b): two"});
  Recall recall;
  recall.Give(history, Field::kSubject, /*amending=*/false);
  EXPECT_EQ(recall.Step("typed", false), "one");
  EXPECT_EQ(recall.Step("one, edited", false), "two");
  EXPECT_EQ(recall.Step("two", false), std::nullopt);
  EXPECT_EQ(recall.Step("two", true), "one, edited");
  EXPECT_EQ(recall.Step("one, edited", true), "typed");
  EXPECT_EQ(recall.Step("typed", true), std::nullopt);
  Recall none;  // no history: nothing to step to
  EXPECT_EQ(none.Step("x", false), std::nullopt);
}

}  // namespace
