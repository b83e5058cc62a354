#include "question.h"

#include <gtest/gtest.h>

namespace {

using About = TerminalQuestion::About;

TEST(TerminalQuestion, WaitsForItsAnswerUntilItsTimeIsUp) {
  TerminalQuestion question;
  EXPECT_EQ(question.Wait(), -1);
  question.Ask(About::kWidth);
  EXPECT_TRUE(question.out());
  EXPECT_GT(question.Wait(), 0);
  EXPECT_LE(question.Wait(), TerminalQuestion::kAnswerWait);
  EXPECT_EQ(question.Answered(), TerminalQuestion::Answer::kOurs);
  EXPECT_FALSE(question.out());
  EXPECT_EQ(question.Wait(), -1);
  EXPECT_EQ(question.Answered(), TerminalQuestion::Answer::kUnasked);
}

// Answers come in the order of their questions: those to questions given up on are set aside, so
// none is taken for a later question's; a terminal that said it answers none owes nothing.
TEST(TerminalQuestion, AnswersToQuestionsGivenUpOnAreSetAside) {
  TerminalQuestion question;
  question.Ask(About::kWidth);
  question.GiveUp();  // a resize
  question.Ask(About::kPlace);
  question.GiveUp();  // another, before the terminal answered
  question.Ask(About::kPlace);
  EXPECT_EQ(question.Answered(), TerminalQuestion::Answer::kSetAside);
  EXPECT_EQ(question.Answered(), TerminalQuestion::Answer::kSetAside);
  EXPECT_EQ(question.about(), About::kPlace);
  EXPECT_EQ(question.Answered(), TerminalQuestion::Answer::kOurs);
  question.Ask(About::kWidth);
  question.Close();
  question.Ask(About::kWidth);
  EXPECT_EQ(question.Answered(), TerminalQuestion::Answer::kOurs);
}

}  // namespace
