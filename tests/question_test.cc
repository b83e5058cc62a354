#include "question.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using About = TerminalQuestion::About;

TEST(TerminalQuestion, WaitsForItsAnswerUntilItsTimeIsUp) {
  AnswerTime time;
  TerminalQuestion question(time);
  EXPECT_EQ(question.Wait(), -1);
  question.Ask(About::kWidth);
  EXPECT_TRUE(question.out());
  EXPECT_GT(question.Wait(), 0);
  EXPECT_LE(question.Wait(), AnswerTime::kFirstWait);
  EXPECT_EQ(question.Answered(), TerminalQuestion::Answer::kOurs);
  EXPECT_FALSE(question.out());
  EXPECT_EQ(question.Wait(), -1);
  EXPECT_EQ(question.Answered(), TerminalQuestion::Answer::kUnasked);
}

// Answers come in the order of their questions: those to questions given up on are set aside, so
// none is taken for a later question's; a terminal that said it answers none owes nothing.
TEST(TerminalQuestion, AnswersToQuestionsGivenUpOnAreSetAside) {
  AnswerTime time;
  TerminalQuestion question(time);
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

// Each answer is timed from its own question, a set-aside one's from the question given up on,
// and one slower than its time (a loaded machine, a slow link) has the next question waited for
// twice as long.
TEST(TerminalQuestion, TimesEachAnswerFromItsOwnQuestion) {
  using std::chrono::milliseconds;
  AnswerTime time;
  TerminalQuestion question(time);
  const TerminalQuestion::Clock::time_point start = TerminalQuestion::Clock::now();
  question.Ask(About::kPlace, start);
  question.GiveUp();  // its time is up
  question.Ask(About::kPlace, start + milliseconds(150));
  EXPECT_EQ(question.Answered(start + milliseconds(200)), TerminalQuestion::Answer::kSetAside);
  EXPECT_EQ(time.wait(), 400);
  EXPECT_EQ(question.Answered(start + milliseconds(210)), TerminalQuestion::Answer::kOurs);
  EXPECT_EQ(time.wait(), 400);  // 60 ms: no longer than the slowest
  question.Ask(About::kWidth);
  EXPECT_GT(question.Wait(), AnswerTime::kFirstWait);
}

// The wait for an answer is twice the slowest answer heard, never under 0.1 s nor over a second.
TEST(AnswerTime, WaitsTwiceTheSlowestAnswerHeard) {
  using std::chrono::milliseconds;
  static const struct {
    std::initializer_list<int> heard_ms;
    int want_ms;
  } kCases[] = {
      {{}, 100}, {{20}, 100}, {{80}, 160}, {{80, 30}, 160}, {{30, 300}, 600}, {{900}, 1000},
  };
  for (const auto& c : kCases) {
    AnswerTime time;
    for (const int ms : c.heard_ms) {
      time.Heard(milliseconds(ms));
    }
    EXPECT_EQ(time.wait(), c.want_ms) << "after " << c.heard_ms.size() << " answers";
  }
}

}  // namespace
