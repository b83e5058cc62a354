#include "editor.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 8> kKeywords = {"feat",     "fix",  "docs", "style",
                                                       "refactor", "perf", "test", "chore"};

struct Fed {
  std::string answer;
  std::string shown;
};

// The answer and what was sent to the terminal after `bytes`, with the type question's choices
// or none.
Fed Feed(std::string_view bytes, bool choices = true) {
  TerminalHabits terminal;
  Editor editor(
      "> ", SignalKeys{}, terminal,
      choices ? std::span<const std::string_view>(kKeywords) : std::span<const std::string_view>());
  editor.Show({80, 0}, true);
  (void)editor.TakeOutput();
  std::string pending(bytes);
  EXPECT_EQ(editor.Feed(&pending, true), Editor::Event::kMore);
  return {std::string(editor.answer()), editor.TakeOutput()};
}

// Up and Down step through the types' keywords in the list's order, round it; Tab completes.
TEST(Editor, UpDownAndTabPickATypesKeyword) {
  static const struct {
    std::string_view keys;
    std::string_view want;
  } kCases[] = {
      {"\x1b[B", "feat"},
      {"\x1b[A", "chore"},
      {"\x1b[B\x1b[B", "fix"},
      {"\x1b[A\x1b[A", "test"},
      {"chore\x1b[B", "feat"},
      {"feat\x1b[A", "chore"},
      {"xyz\x1b[B", "feat"},
      {"fix\x1b[B", "docs"},
      {"\x1b[Bx", "featx"},
      {"\x1b[B\x1b[B\x1f", "feat"},  // each step undone alone
      {"fe\t", "feat"},
      {"re\t", "refactor"},
      {"st\t", "style"},
      {"f\t", "f"},
      {"f\t\t", "f"},
      {"x\t", "x"},
      {"\t", ""},
      {"feat\t", "feat"},
      {"  fe\t", "feat"},  // the spaces Enter would trim, trimmed first
      {"fi \t", "fix"},
      {"  f\t", "  f"},  // no single match: nothing changes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    EXPECT_EQ(Feed(c.keys).answer, c.want);
  }
}

TEST(Editor, ASecondTabListsTheMatchesBelowAndDrawsThePromptAgain) {
  EXPECT_EQ(Feed("f\t").shown.find("feat  fix"), std::string::npos);
  EXPECT_NE(Feed("f\t\t").shown.find("f\r\nfeat  fix\r\n> f"), std::string::npos);
  EXPECT_NE(Feed("\t\t").shown.find("feat  fix  docs  style  refactor  perf  test  chore"),
            std::string::npos);
  EXPECT_EQ(Feed("f\tx\t").shown.find("feat  fix"), std::string::npos);  // not right after
}

// Keys typed before the history is read wait for it and then act in order: Up Up steps twice.
TEST(Editor, KeysAfterARecallThatWaitsForTheHistoryActInOrderOnceItIsIn) {
  const EarlierAnswers history = ParseHistory(std::string("fix(a): one\0fix(b): two\0", 24));
  for (const bool read : {true, false}) {
    SCOPED_TRACE(read);
    TerminalHabits terminal;
    Editor editor("> ", SignalKeys{}, terminal);
    editor.RecallLater();
    editor.Show({80, 0}, true);
    std::string pending = "z\x1b[A\x1b[Ax";
    EXPECT_EQ(editor.Feed(&pending, true), Editor::Event::kNeedHistory);
    EXPECT_EQ(pending, "\x1b[A\x1b[Ax");
    editor.GiveHistory(read ? &history : nullptr, Field::kSubject, /*amending=*/false);
    EXPECT_EQ(editor.Feed(&pending, true), Editor::Event::kMore);
    EXPECT_EQ(editor.answer(), read ? "twox" : "zx");
  }
}

TEST(Editor, WithoutChoicesUpDownAndTabDoNothing) {
  const Fed fed = Feed("ab\x1b[A\x1b[B\t\t", /*choices=*/false);
  EXPECT_EQ(fed.answer, "ab");
  EXPECT_EQ(fed.shown.find("\r\n"), std::string::npos);
}

TEST(Editor, CtrlLClearsTheScreenAndDrawsTheQuestionAtTheTop) {
  const Fed fed = Feed("abc\x0c", false);
  EXPECT_EQ(fed.answer, "abc");
  const size_t clear = fed.shown.find("\x1b[H\x1b[2J");
  ASSERT_NE(clear, std::string::npos);
  EXPECT_EQ(fed.shown.substr(clear), "\x1b[H\x1b[2J> abc");
}

// Asked how wide a kind of character is drawn, a terminal that answers "what are you" before it
// says where its cursor is will not say it: the editor waits no longer. After a cursor report,
// that answer is only the second half of the reply.
TEST(Editor, ADeviceAttributesAnswerFirstEndsTheWaitForACursorReport) {
  TerminalHabits terminal;
  Editor editor("> ", SignalKeys{}, terminal, {});
  editor.Show({80, 0}, true);
  std::string pending = "\u201C";  // an ambiguous quotation mark: its width is asked about
  editor.Feed(&pending, true);
  EXPECT_NE(editor.TakeOutput().find(kCursorQuestion), std::string::npos);
  EXPECT_GT(editor.AnswerWait(), 0);
  pending = "\x1b[?62;22c";
  editor.Feed(&pending, true);
  EXPECT_EQ(editor.AnswerWait(), -1);
  EXPECT_EQ(editor.answer(), "\u201C");

  TerminalHabits answering;
  Editor second("> ", SignalKeys{}, answering, {});
  second.Show({80, 0}, true);
  pending = "\u201C";
  second.Feed(&pending, true);
  EXPECT_NE(second.TakeOutput().find(kCursorQuestion), std::string::npos);
  pending = "\x1b[1;5R\x1b[?62;22c\u201C";  // drawn in two columns; then a second one
  second.Feed(&pending, true);
  EXPECT_EQ(second.AnswerWait(), -1);
  EXPECT_EQ(second.answer(), "\u201C\u201C");
  EXPECT_EQ(second.TakeOutput().find(kCursorQuestion), std::string::npos);  // learnt
}

}  // namespace
