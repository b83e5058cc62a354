// Every character users type, at a real terminal (tmux as it is, no special setting), with real
// git: what a reader sees as one character is moved over and removed whole, the cursor stands
// where tmux draws it, and what is committed is what the screen shows.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "harness.h"

namespace {

const std::string kSubjectPrompt = "对本次提交进行简短描述(必填): ";  // 30 columns
const std::string kEmptySubject = "对本次提交进行简短描述(必填):";    // as a row shows it

class ClustersRun : public testing::Test {
 protected:
  void SetUp() override {
    tmux_ = std::make_unique<Tmux>(ProgramInTmux(repo_.path(), "/usr/bin:/bin", tmp_.path()), 80,
                                   24, "选择或输入一个提交类型(必填):");
    tmux_->Keys("1 Enter");
    tmux_->Type("scope");
    tmux_->Keys("Enter");
    ASSERT_TRUE(tmux_->WaitForRow(kEmptySubject));
  }
  // Waits until the cursor stands in `column`.
  testing::AssertionResult CursorAt(int column) const {
    int x = -1;
    if (Eventually([&] { return (x = tmux_->Cursor().x) == column; }, 10)) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "cursor at " << x << ", not " << column << "\n"
                                       << tmux_->Screen();
  }
  // Types `text` and an X, then steps back over the X: the cursor must stand where tmux drew the
  // X. Backspace then removes the whole of `text`'s last character, and the X goes too.
  void Check(const std::string& text, bool raw = false) {
    SCOPED_TRACE(testing::PrintToString(text));
    if (raw) {
      tmux_->Send(text + "X");
    } else {
      tmux_->Type(text + "X");
    }
    ASSERT_TRUE(tmux_->WaitFor("X\n"));
    int end = -1;
    // Once drawn, the X's right edge is where the cursor stands.
    ASSERT_TRUE(Eventually([&] {
      end = tmux_->Cursor().x;
      PauseAsAPersonWould(50);
      return end == tmux_->Cursor().x && end > 30;
    }));
    tmux_->Keys("Left");
    ASSERT_TRUE(CursorAt(end - 1));
    tmux_->Keys("C-u End BSpace");
    ASSERT_TRUE(tmux_->WaitForRow(kEmptySubject));
    ASSERT_TRUE(CursorAt(30));
  }

  TempDir tmp_;
  Repo repo_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(ClustersRun, TheCursorStandsWhereTmuxDrawsEachKindOfCharacter) {
  SKIP_UNDER_WRAPPER("the terminal's answers must come within 0.1 s, which it cannot promise");
  static const struct {
    const char* text;
    bool raw;  // sent as bytes, not typed
  } kCases[] = {
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", false},  // a family: emoji joined by ZWJ
      {"\u2764\uFE0F", false},                                // ❤️
      {"\U0001F44D\U0001F3FD", false},                        // 👍🏽
      {"\U0001F1E8\U0001F1F3", false},                        // 🇨🇳
      {"e\u0301", false},                                     // e and a combining accent
      {"\u1112\u1161\u11AB", false},                          // 한 from its jamo
      {"\u201C中文\u201D\u2026\u2026\u2014\u2014", false},    // “中文”……——
      {"\U0001FAE9", false},                                  // an emoji of Unicode 16
      {"a\xff", true},                                        // a malformed byte
  };
  for (const auto& c : kCases) {
    Check(c.text, c.raw);
  }
}

// Backspace removes a whole cluster, Left never stops inside one, and the committed message is
// what the screen shows.
TEST_F(ClustersRun, EditsByWholeClustersAndCommitsWhatIsShown) {
  tmux_->Type("e\u0301\u2764\uFE0F");
  tmux_->Keys("Left Left");
  tmux_->Type("X");
  tmux_->Keys("End");
  tmux_->Type("\U0001F44D\U0001F3FD");
  tmux_->Keys("BSpace");
  tmux_->Type("\U0001F468\u200D\U0001F469\u200D\U0001F467");
  tmux_->Keys("Left BSpace");
  const std::string shown = "Xe\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467";
  ASSERT_TRUE(
      tmux_->WaitForRow(kSubjectPrompt + "Xe\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467"));
  tmux_->Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(
      Eventually([&] { return !repo_.Git("git log -1 --format=%s 2>/dev/null || true").empty(); }));
  EXPECT_EQ(repo_.Git("git log -1 --format=%s"), "feat(scope): " + shown + "\n");
}

}  // namespace
