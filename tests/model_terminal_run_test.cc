// The program at a second terminal that draws differently from tmux (ambiguous characters wide,
// emoji sequences as the sum of their parts), and at one that never answers a cursor report:
// after asking, the editor lays each kind out as the terminal draws it; without an answer it goes
// on at once with its defaults. Real git, in a temporary repository.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "model_terminal.h"

namespace {

const std::string kSubjectPrompt = "对本次提交进行简短描述(必填): ";  // 30 columns

class ModelTerminalRun : public testing::Test {
 protected:
  Invocation Call() const {
    Invocation call;
    call.cwd = repo_.path();
    call.env = {{"TERM", "xterm"},
                {"LANG", "C.UTF-8"},
                {"TMPDIR", tmp_.path()},
                {"GIT_CONFIG_NOSYSTEM", "1"},
                {"GIT_CONFIG_GLOBAL", "/dev/null"},
                {"GIT_AUTHOR_NAME", "A"},
                {"GIT_AUTHOR_EMAIL", "a@example.org"},
                {"GIT_COMMITTER_NAME", "A"},
                {"GIT_COMMITTER_EMAIL", "a@example.org"}};
    return call;
  }
  // Starts at the subject question.
  void Start(bool answers, bool attributes = true) {
    terminal_ = std::make_unique<ModelTerminal>(Call(), 80, 24, answers, attributes);
    ASSERT_TRUE(terminal_->WaitForText("选择或输入一个提交类型(必填):"));
    terminal_->Type("1\r");
    ASSERT_TRUE(terminal_->WaitForText("说明本次提交的影响范围(必填):"));
    terminal_->Type("scope\r");
    ASSERT_TRUE(terminal_->WaitForText("对本次提交进行简短描述(必填):"));
  }
  testing::AssertionResult CursorAt(int column) {
    return terminal_->WaitFor([&](const std::string&) { return terminal_->cursor_col() == column; },
                              "the cursor in column " + std::to_string(column));
  }
  std::string Committed() const { return repo_.Git("git log -1 --format=%s 2>/dev/null || true"); }

  TempDir tmp_;
  Repo repo_;
  std::unique_ptr<ModelTerminal> terminal_;
};

TEST_F(ModelTerminalRun, EachKindIsLaidOutAsThisTerminalDrawsItOnceAsked) {
  SKIP_UNDER_WRAPPER("the terminal's answers must come within 0.1 s, which it cannot promise");
  ASSERT_NO_FATAL_FAILURE(Start(/*answers=*/true));
  static const struct {
    const char* text;
    int width;  // as this terminal draws it
  } kCases[] = {
      {"\u201C", 2},
      {"\u2014", 2},
      {"\U0001F468\u200D\U0001F469\u200D\U0001F467", 6},
      {"\u2764\uFE0F", 1},
      {"\U0001F44D\U0001F3FD", 4},
      {"\U0001F1E8\U0001F1F3", 4},
      {"e\u0301", 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    terminal_->Type(std::string(c.text) + "X");
    ASSERT_TRUE(CursorAt(30 + c.width + 1));
    terminal_->Type("\x1b[D");
    ASSERT_TRUE(CursorAt(30 + c.width));
    terminal_->Type("\x7f");  // the whole character before the X
    ASSERT_TRUE(CursorAt(30));
    ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt + "X\n"));
    terminal_->Type("\x15\x0b");  // the X too
    ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt.substr(0, kSubjectPrompt.size() - 1) + "\n"));
  }
  terminal_->Type("\u201C中文\u201D\r\r\r\r");
  EXPECT_EQ(terminal_->Finish(), 0);
  EXPECT_EQ(Committed(), "feat(scope): \u201C中文\u201D\n");
}

// Asked once and never answered, the editor goes on with its defaults, loses no key, and asks no
// more.
TEST_F(ModelTerminalRun, ATerminalThatNeverAnswersLosesNothing) {
  ASSERT_NO_FATAL_FAILURE(Start(/*answers=*/false, /*attributes=*/false));
  terminal_->Type("\u201C中文\u201Dabc\U0001F468\u200D\U0001F469 \u2764\uFE0Fd");
  ASSERT_TRUE(terminal_->WaitForText("abc"));
  ASSERT_TRUE(terminal_->WaitForText("d\n"));
  EXPECT_EQ(terminal_->reports_asked(), 1);
  terminal_->Type("\r\r\r\r");
  EXPECT_EQ(terminal_->Finish(), 0);
  EXPECT_EQ(Committed(),
            "feat(scope): \u201C中文\u201Dabc\U0001F468\u200D\U0001F469 \u2764\uFE0Fd\n");
}

// A terminal that keeps its rows where they are on a resize (xterm): the editor finds the cursor
// where it was, not where re-wrapping would have put it, and draws the prompt and the answer
// again from the prompt's first row, laid out for the new width; the rows above stay.
TEST_F(ModelTerminalRun, AtATerminalThatDoesNotReWrapAResizeDrawsTheQuestionAgainWhereItWas) {
  SKIP_UNDER_WRAPPER("the terminal's answers must come within 0.1 s, which it cannot promise");
  ASSERT_NO_FATAL_FAILURE(Start(/*answers=*/true));
  const std::string answer = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRS";  // 55
  terminal_->Type(answer);
  // 30 + 55 columns: two rows at 80, the cursor at column 5 of the second; re-wrapped at 50 it
  // would be at column 35.
  ASSERT_TRUE(terminal_->WaitForText("\nOPQRS\n"));
  std::vector<std::string> above;
  {
    std::istringstream rows(terminal_->Screen());
    for (std::string row; std::getline(rows, row) && row.find("对本次提交") == std::string::npos;) {
      above.push_back(row);
    }
  }
  auto laid_out = [&](size_t columns) {
    const std::string line = kSubjectPrompt + answer;
    std::string want;
    for (const std::string& row : above) {
      want += row + "\n";
    }
    // The prompt's 30 columns are 10 characters of 3 bytes: "说明..." then ASCII.
    const size_t prompt_bytes = kSubjectPrompt.size();
    size_t col = 30;
    want += kSubjectPrompt;
    for (size_t i = prompt_bytes; i < line.size(); ++i) {
      if (col == columns) {
        want += "\n";
        col = 0;
      }
      want += line[i];
      ++col;
    }
    return want + "\n";
  };
  for (const int columns : {50, 100, 40}) {
    SCOPED_TRACE(columns);
    terminal_->Resize(columns);
    ASSERT_TRUE(terminal_->WaitFor(
        [&](const std::string& screen) {
          // Under the answer, the header as it will be; above it, the question as laid out.
          const size_t preview = screen.rfind("\n[68/72] feat(scope): abcdefghij");
          return preview != std::string::npos &&
                 screen.substr(0, preview + 1) == laid_out(static_cast<size_t>(columns));
        },
        "the question laid out for " + std::to_string(columns) + " columns"));
  }
  terminal_->Type("\x1b[DX\r\r\r\r");
  EXPECT_EQ(terminal_->Finish(), 0);
  EXPECT_EQ(Committed(), "feat(scope): " + answer.substr(0, answer.size() - 1) + "XS\n");
}

// A slow link spreads a key's bytes out. Written from here, so the gaps are the ones the program
// sees: well inside the second a key may take, a key or a paste's marker is still read whole; well
// beyond it, the lone Escape is dropped and what follows is typed text.
TEST_F(ModelTerminalRun, KeysAndPasteMarkersSplitWithinASecondAreReadWhole) {
  ASSERT_NO_FATAL_FAILURE(Start(/*answers=*/true));
  terminal_->Type("abc");
  ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt + "abc\n"));
  for (const int gap_ms : {20, 200, 400}) {
    terminal_->Type("\x1b");
    PauseAsAPersonWould(gap_ms);
    terminal_->Type("[D");
  }
  terminal_->Type("X");
  ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt + "Xabc\n"));
  terminal_->Type("\x1b[F\x1b[20");
  PauseAsAPersonWould(300);
  terminal_->Type("0~ pasted\r\x1b");
  PauseAsAPersonWould(400);
  terminal_->Type("[201~");
  ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt + "Xabc pasted\n"));
  PauseAsAPersonWould();  // keys right after a paste are its own
  terminal_->Type("\x1b");
  PauseAsAPersonWould(2500);
  terminal_->Type("[D");
  ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt + "Xabc pasted [D\n"));
  terminal_->Type("\r\r\r\r");
  EXPECT_EQ(terminal_->Finish(), 0);
  EXPECT_EQ(Committed(), "feat(scope): Xabc pasted [D\n");
}

// A terminal that never reports its cursor but says what it is (every one does): its answer to
// that, coming first, ends the wait, and it is asked about widths no more.
TEST_F(ModelTerminalRun, ATerminalThatOnlySaysWhatItIsIsAskedOnce) {
  ASSERT_NO_FATAL_FAILURE(Start(/*answers=*/false, /*attributes=*/true));
  terminal_->Type("\u201C");
  ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt + "\u201C\n"));
  EXPECT_EQ(terminal_->reports_asked(), 1);
  terminal_->Type("x\r\r\r\r");
  EXPECT_EQ(terminal_->Finish(), 0);
  EXPECT_EQ(Committed(), "feat(scope): \u201Cx\n");
}

// Redraws go between synchronized output's start and end where the terminal says it has the mode
// (asked once, with the first question about widths), and nowhere else.
TEST_F(ModelTerminalRun, RedrawsAreSynchronizedOnlyWhereTheTerminalAnnouncesIt) {
  for (const bool announces : {true, false}) {
    SCOPED_TRACE(announces ? "announces" : "silent");
    repo_.Git("echo more >> hello.txt && git add hello.txt");
    ASSERT_NO_FATAL_FAILURE(Start(/*answers=*/true));
    if (announces) {
      terminal_->AnnounceSynchronizedOutput();
    }
    terminal_->Type("\u201C");  // asked about: the question for the mode goes with it
    ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt + "\u201C\n"));
    terminal_->Type("abc");
    ASSERT_TRUE(terminal_->WaitForText(kSubjectPrompt + "\u201C" + "abc\n"));
    const std::string& sent = terminal_->sent();
    EXPECT_EQ(sent.find("\x1b[?2026$p") != std::string::npos, true);
    EXPECT_EQ(sent.find("\x1b[?2026h") != std::string::npos, announces)
        << testing::PrintToString(sent);
    terminal_->Type("\x0c");  // Ctrl-L: its clear of the display stays outside
    ASSERT_TRUE(terminal_->WaitFor(
        [&](const std::string&) { return terminal_->sent().find("\x1b[2J") != std::string::npos; },
        "a clear of the display"));
    EXPECT_EQ(terminal_->sent().find("\x1b[?2026h\x1b[H\x1b[2J"), std::string::npos);
    terminal_->Type("\r\r\r\r");
    EXPECT_EQ(terminal_->Finish(), 0);
  }
}

}  // namespace
