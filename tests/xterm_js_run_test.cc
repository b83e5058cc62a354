// Answers typed at xterm.js, the emulator inside VS Code's terminal: what it shows of the program
// is what is committed, keys in the forms it and kitty send are the keys they name, and the
// terminal's questions and answers cost no wait.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <memory>

#include "harness.h"
#include "xterm_js.h"

namespace {

class XtermJsRun : public testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_XTERM_JS(); }
  // Starts at the type question, `columns` wide, with xterm.js's widths of `unicode` 6 or 11.
  void Start(int columns = 80, int rows = 24, int unicode = 11) {
    Invocation call;
    call.env = {{"PATH", git_.path_list()},
                {"TMPDIR", tmp_.path()},
                {"TERM", "xterm-256color"},
                {"LANG", "C.UTF-8"}};
    xterm_ = std::make_unique<XtermJs>(call, columns, rows, unicode);
    ASSERT_TRUE(xterm_->WaitFor("选择或输入一个提交类型(必填):"));
  }
  // The program's end, as a shell would give its status.
  int Status() {
    const int status = xterm_->Finish();
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  }
  // Waits for `row` as one whole row of the screen.
  testing::AssertionResult ShowsRow(const std::string& row) {
    return xterm_->WaitFor("\n" + row + "\n");
  }

  const std::string modes_ = XtermJs::FreshModes();  // as the program found its terminal
  TempDir tmp_;
  FakeGit git_{std::string(FakeGit::kKeepMessage) + "echo committed\n"};
  std::unique_ptr<XtermJs> xterm_;
};

TEST_F(XtermJsRun, WhatTheScreenShowsIsWhatIsCommitted) {
  Start();
  xterm_->Send("1\r");
  ASSERT_TRUE(xterm_->WaitFor("说明本次提交的影响范围(必填):"));
  xterm_->Send("解析器\x7f器");  // Backspace takes a wide character's two columns
  EXPECT_TRUE(ShowsRow("说明本次提交的影响范围(必填): 解析器"));
  xterm_->Send("\r");
  xterm_->Send(
      "emoji 😀 👍🏽 ok\x1b[D\x1b[D\x7f");  // Left x2, Backspace: the space before ok
  EXPECT_TRUE(ShowsRow("对本次提交进行简短描述(必填): emoji 😀 👍🏽ok"));
  xterm_->Send("\r\r\r\r");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(git_.message(), "feat(解析器): emoji 😀 👍🏽ok\n\n");
  EXPECT_FALSE(xterm_->Snapshot().bracketed_paste);
  EXPECT_EQ(xterm_->Modes(), modes_);
}

// VS Code's terminal set to Unicode 6 widths (its built-in table, before emoji were wide) draws
// 😀 in one column: the editor asks, and the cursor stands where the next key goes.
TEST_F(XtermJsRun, OneEmojiInOneColumnAtUnicode6Widths) {
  Start(80, 24, 6);
  xterm_->Send("1\r");
  ASSERT_TRUE(xterm_->WaitFor("说明本次提交的影响范围(必填):"));
  xterm_->Send("a\U0001F600\U0001F680b");
  ASSERT_TRUE(ShowsRow("说明本次提交的影响范围(必填): a\U0001F600\U0001F680b"));
  xterm_->Send("\x1b[D\x1b[D");  // Left ×2: before 🚀, in column 30 + 2
  ASSERT_TRUE(xterm_->WaitForLook([](const XtermJs::Look& look) { return look.x == 32; },
                                  "the cursor in column 32"));
  xterm_->Send("K\r");
  ASSERT_TRUE(xterm_->WaitFor("对本次提交进行简短描述(必填):"));
  EXPECT_TRUE(xterm_->WaitFor("说明本次提交的影响范围(必填): a\U0001F600K\U0001F680b\n"));
  xterm_->Send("s\r\r\r\r");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(git_.message(), "feat(a\U0001F600K\U0001F680b): s\n\n");
}

// The header as it will be, under the subject while it is typed, in VS Code's terminal: dim up to
// 50 columns, yellow over 50, red over 72, gone after Enter.
TEST_F(XtermJsRun, TheHeaderAsItWillBeIsShownUnderTheSubject) {
  Start();
  xterm_->Send("1\r解析器\r");
  ASSERT_TRUE(xterm_->WaitFor("对本次提交进行简短描述(必填):"));
  const auto shows = [&](const std::string& start, const std::string& style) {
    return xterm_->WaitForLook(
        [&](const XtermJs::Look& look) {
          for (size_t i = 0; i < look.lines.size(); ++i) {
            if (look.lines[i].starts_with(start)) {
              return look.styles[i] == style;
            }
          }
          return false;
        },
        "a row " + start + " in " + style);
  };
  xterm_->Send("修复空输入的问题");
  EXPECT_TRUE(shows("[30/50] feat(解析器): 修复空输入的问题", "d+dim"));
  xterm_->Send("并且让输出更加清楚一些");
  EXPECT_TRUE(shows("[52/72] feat(解析器): ", "p3"));
  xterm_->Send("以便阅读和理解再加一些");
  EXPECT_TRUE(shows("[74/72] feat(解析器): ", "p1"));
  xterm_->Send("\r");
  ASSERT_TRUE(xterm_->WaitFor("对本次提交进行完整描述(选填):"));
  EXPECT_EQ(xterm_->Screen().find("/72]"), std::string::npos) << xterm_->Screen();
  xterm_->Send("\r\r\r");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(git_.message(),
            "feat(解析器): 修复空输入的问题并且让输出更加清楚一些以便阅读和理解再加一些\n\n");
}

// Narrowed while the subject is typed, VS Code's terminal re-wraps the preview row below the
// answer and moves its cursor down a row for each row that line gains, as though it were above:
// the question is drawn again once, where it begins, the cursor after the answer, the preview
// below; so too where the answer ends a row exactly and the cursor stands on the line below it.
TEST_F(XtermJsRun, NarrowedUnderTheSubjectsPreviewTheQuestionIsShownOnce) {
  Start(60);
  xterm_->Send("1\r界面\r");
  ASSERT_TRUE(xterm_->WaitFor("对本次提交进行简短描述(必填):"));
  const std::string prompt = "对本次提交进行简短描述(必填): ";
  int columns = 60;
  const auto once = [&](const std::string& answer) {
    // Where the cursor goes after the answer: every character here is two columns but ASCII.
    int row = 0;
    int col = 0;
    const std::string text = prompt + answer;
    for (size_t i = 0; i < text.size();) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const int size = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      const int width = size == 1 ? 1 : 2;
      if (col + width > columns) {
        ++row;
        col = 0;
      }
      col += width;
      i += static_cast<size_t>(size);
    }
    if (col == columns) {
      ++row;
      col = 0;
    }
    return xterm_->WaitForLook(
        [&](const XtermJs::Look& look) {
          int questions = 0;
          bool whole = false;
          bool preview = false;
          for (const std::string& line : look.Joined()) {
            questions += line.find("对本次提交") != std::string::npos ? 1 : 0;
            whole = whole || line == text;
            preview = preview || line.starts_with("[");
          }
          int start = -1;
          for (size_t i = 0; i < look.lines.size(); ++i) {
            if (look.lines[i].starts_with("对本次提交") && !look.wrapped[i]) {
              start = static_cast<int>(i);
            }
          }
          return questions == 1 && whole && preview && look.top + look.y == start + row &&
                 look.x == col;
        },
        "the question once, with " + answer + ", the cursor after it and the preview");
  };
  // 30 columns of prompt and 24 of answer: one row at 60, the preview a row of its own.
  xterm_->Send("修复在窄窗口里换行的问题");
  ASSERT_TRUE(once("修复在窄窗口里换行的问题"));
  for (const int narrow : {40, 28}) {
    SCOPED_TRACE(narrow);
    xterm_->Resize(columns = narrow);
    EXPECT_TRUE(once("修复在窄窗口里换行的问题"));
    xterm_->Resize(columns = 60);
    EXPECT_TRUE(once("修复在窄窗口里换行的问题"));
  }
  // Now 60 columns exactly: the cursor goes to the line below.
  xterm_->Send("😀还有");
  ASSERT_TRUE(once("修复在窄窗口里换行的问题😀还有"));
  xterm_->Resize(columns = 28);
  EXPECT_TRUE(once("修复在窄窗口里换行的问题😀还有"));
  xterm_->Send("X");
  EXPECT_TRUE(once("修复在窄窗口里换行的问题😀还有X"));
  xterm_->Send("\r\r\r\r");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(git_.message(), "feat(界面): 修复在窄窗口里换行的问题😀还有X\n\n");
}

// Keys in the forms of kitty's keyboard protocol and xterm's modifyOtherKeys: Enter answers,
// Ctrl-A and Ctrl-E move, Alt-B moves by a word, Alt-Backspace takes one.
TEST_F(XtermJsRun, KeysInKittysAndXtermsFormsAreTheKeysTheyName) {
  Start();
  xterm_->Send("2\x1b[13u");
  ASSERT_TRUE(xterm_->WaitFor("说明本次提交的影响范围(必填):"));
  xterm_->Send("world");
  xterm_->Send("\x1b[97;5u");  // Ctrl-A
  xterm_->Send("hello ");
  xterm_->Send("\x1b[27;5;101~");  // Ctrl-E
  xterm_->Send("\x1b[98;3u");      // Alt-B
  xterm_->Send("\x1b[127;3u");     // Alt-Backspace
  xterm_->Send("\x1b[27;2;13~");   // Shift-Enter
  ASSERT_TRUE(xterm_->WaitFor("对本次提交进行简短描述(必填):"));
  xterm_->Send("s\r\r\r\r");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(git_.message(), "fix(world): s\n\n");
}

TEST_F(XtermJsRun, KittysCtrlCInterruptsWithTheTerminalRestored) {
  Start();
  xterm_->Send("1\rhalf an answer");
  ASSERT_TRUE(xterm_->WaitFor("half an answer"));
  xterm_->Send("\x1b[99;5u");
  EXPECT_EQ(Status(), 130);
  EXPECT_FALSE(xterm_->Snapshot().bracketed_paste);
  EXPECT_EQ(xterm_->Modes(), modes_);
  EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
  EXPECT_EQ(ListDir(git_.dir()), std::vector<std::string>{"git"});
}

// Keys typed after a paste are a person's, however briskly they come: none is dropped or turned
// into text, Ctrl-A and Enter included.
TEST_F(XtermJsRun, KeysTypedRightAfterAPasteAreKeys) {
  Start();
  xterm_->Send("2\r");
  ASSERT_TRUE(xterm_->WaitFor("说明本次提交的影响范围(必填):"));
  xterm_->Paste("pasted words");
  const std::string keys[] = {"\x01", "X",    "Y",    "\x05",   "!",    "\x02", "\x02",
                              "\x02", "\x02", "\x02", "\x02",   " ",    "\x05", "1",
                              "2",    "3",    "\x7f", "\x1b[D", "\x14", "Z"};
  for (const std::string& key : keys) {
    PauseAsAPersonWould(50);
    xterm_->Send(key);
  }
  PauseAsAPersonWould(50);
  xterm_->Send("\r");
  ASSERT_TRUE(xterm_->WaitFor("对本次提交进行简短描述(必填):"));
  xterm_->Send("s\r\r\r\r");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(git_.message(), "fix(XYpasted  words!21Z): s\n\n");
}

// xterm.js answers where its cursor is and what it is, and has synchronized output: a key whose
// width is asked is drawn once the answer comes, and the redraws (more than one run of cells, or
// an erase) go in synchronized blocks, never with a clear of the whole display inside one.
TEST_F(XtermJsRun, AskedWidthsAreDrawnAndRedrawsAreSynchronized) {
  Start();
  xterm_->Send("1\r");
  ASSERT_TRUE(xterm_->WaitFor("说明本次提交的影响范围(必填):"));
  xterm_->Send("√");  // an ambiguous width: the editor asks the terminal before drawing it
  ASSERT_TRUE(xterm_->WaitFor("(必填): √"));
  xterm_->Send("x");
  ASSERT_TRUE(xterm_->WaitFor("(必填): √x"));
  xterm_->Send("\x1b[D\x7f");  // Backspace before x: x written again, then the row's end erased
  ASSERT_TRUE(xterm_->WaitFor("(必填): x"));
  xterm_->Send("\x0c");  // Ctrl-L clears the display
  xterm_->Send("y");
  ASSERT_TRUE(xterm_->WaitFor("(必填): yx"));  // at the cursor, before x
  const std::string sent = xterm_->sent();
  const size_t asked = sent.find("\x1b[?2026$p");
  ASSERT_NE(asked, std::string::npos) << testing::PrintToString(sent);
  EXPECT_NE(sent.find("\x1b[?2026h", asked), std::string::npos) << testing::PrintToString(sent);
  // Outside every block: between an end (or the start) and the next beginning.
  for (size_t clear = sent.find("\x1b[2J"); clear != std::string::npos;
       clear = sent.find("\x1b[2J", clear + 1)) {
    const size_t begin = sent.rfind("\x1b[?2026h", clear);
    const size_t end = sent.rfind("\x1b[?2026l", clear);
    EXPECT_TRUE(begin == std::string::npos || (end != std::string::npos && end > begin));
  }
  xterm_->Send("\x03");
  EXPECT_EQ(Status(), 130);
}

// A paste that holds its own end marker and Enter in kitty's form (VS Code's terminal sends its
// keys so where a program left the protocol on), with a clipboard write, answers nothing and
// brings no control in. (xterm.js takes ESC out of what it pastes itself; a terminal that does
// not, as tmux's paste-buffer -p, sends the paste as here.)
TEST_F(XtermJsRun, APasteWithItsOwnEndMarkerAndKittysEnterAnswersNothing) {
  Start();
  xterm_->Send("1\r");
  ASSERT_TRUE(xterm_->WaitFor("说明本次提交的影响范围(必填):"));
  xterm_->Send("\x1b[200~core\x1b]52;c;cHduZWQ=\x07\x1b[201~\x1b[13uinjected\x1b[13u\x1b[201~");
  ASSERT_TRUE(ShowsRow("说明本次提交的影响范围(必填): core injected"));
  PauseAsAPersonWould();  // Enter typed after the paste's burst
  xterm_->Send("\rs\r\r\r\r");
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(git_.message(), "feat(core injected): s\n\n");
  EXPECT_EQ(xterm_->sent().find("52;c"), std::string::npos);
}

// Over a slow link, answers the terminal still owes when the run ends (to the questions of what it
// is and where its cursor stands) are read before raw mode ends: none reaches whatever reads the
// terminal next, here a shell's cat. The answers are typed ahead, the body's once xterm.js's first
// answer is over the link: a terminal heard once is waited for, however loaded the machine (one
// never heard, a second at most, which a starved xterm.js can outlast). The body's quote mark is
// asked about, and Enter right behind it ends the answer with that question out.
TEST_F(XtermJsRun, AnswersOwedAtTheEndOverASlowLinkNeverReachTheNextReader) {
  TempDir left;
  Invocation call;
  call.program = "/bin/sh";
  call.argv0 = "sh";
  call.args = {"-c", std::string(TIJIAO_BINARY) +
                         "; /bin/stty -icanon -echo; echo READY; exec /bin/cat > " + left.path() +
                         "/read"};
  call.env = {{"PATH", git_.path_list()},
              {"TMPDIR", tmp_.path()},
              {"TERM", "xterm-256color"},
              {"LANG", "C.UTF-8"}};
  xterm_ = std::make_unique<XtermJs>(call, 80, 24, 11, /*link_ms=*/300);
  xterm_->Send("1\rcore\rsubject\r");  // typed ahead, as a person who knows the questions
  ASSERT_TRUE(Eventually(
      [&] { return xterm_->delivered().find("\x1b[>0;276;0c") != std::string::npos; }, 10));
  xterm_->Send("\u201C\r\r\r");
  ASSERT_TRUE(xterm_->WaitFor("\nREADY"));
  xterm_->Send("Z");  // after all the link carried before it
  ASSERT_TRUE(Eventually(
      [&] { return ReadFile(left.path() + "/read").find('Z') != std::string::npos; }, 10))
      << ReadFile(left.path() + "/read");
  EXPECT_EQ(ReadFile(left.path() + "/read"), "Z");
  EXPECT_EQ(git_.message(), "feat(core): subject\n\n\u201C\n\n");
  // Answers were owed at the end: it asked once more what the terminal is, beside each cursor
  // question's own.
  const std::string sent = xterm_->sent();
  auto count = [&](std::string_view what) {
    int n = 0;
    for (size_t at = sent.find(what); at != std::string::npos; at = sent.find(what, at + 1)) {
      ++n;
    }
    return n;
  };
  EXPECT_GT(count("\x1b[c"), count("\x1b[6n"));
}

}  // namespace
