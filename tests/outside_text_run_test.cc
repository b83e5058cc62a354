// Text the user did not type is data, never a control: a cloned repository's history made to
// attack the terminal, recalled with Tab and Up at tmux and xterm.js with real git, and pastes
// that try to answer questions by themselves. What the screen shows is what is committed.
#include <gtest/gtest.h>

#include <memory>

#include "harness.h"
#include "xterm_js.h"

namespace {

const std::string kTypePrompt = "选择或输入一个提交类型(必填): ";
const std::string kScopePrompt = "说明本次提交的影响范围(必填): ";
const std::string kSubjectPrompt = "对本次提交进行简短描述(必填): ";
const std::string kBodyPrompt = "对本次提交进行完整描述(选填): ";
const std::string kBreakingPrompt =
    "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): ";
const std::string kClosesPrompt = "如果本次提交针对某个issue, 列出关闭的issues(选填): ";

// A clipboard write: tmux with set-clipboard on keeps what it carries as a buffer.
const std::string kClipboard = "\x1b]52;c;cHduZWQ=\x07";  // "pwned"
const std::string kClearAll = "\x1b[2J\x1b[3J\x1b[H";

class OutsideTextRun : public testing::Test {
 protected:
  // Commits `message`, byte for byte, on top of the repository's history.
  void Commit(const std::string& message) {
    WriteFile(repo_.path() + "/.git/hostile-message", message);
    repo_.Git("git commit -q --allow-empty --cleanup=verbatim -F .git/hostile-message");
  }
  // Starts at the type question, with a change staged.
  void Start(const std::string& args = "") {
    repo_.Git("echo more > more.txt && git add more.txt");
    // Clipboard writes are taken by this tmux: shown to work by one the shell makes first. (A
    // paste, too, leaves a buffer of what it pasted.)
    tmux_ = std::make_unique<Tmux>(
        "tmux set -s set-clipboard on; printf '\\033]52;c;Y29udHJvbA==\\007'; " +
            ProgramInTmux(repo_.path(), "/usr/bin:/bin", tmp_.path(), args),
        80, 24, kTypePrompt.substr(0, kTypePrompt.size() - 1));
    ASSERT_TRUE(Eventually([&] { return Buffers() == "control\n"; }, 10)) << Buffers();
    tmux_->Run("delete-buffer");
  }
  std::string Buffers() const {
    return tmux_->Run("list-buffers -F '#{buffer_sample}' 2>/dev/null || true");
  }
  testing::AssertionResult Shows(const std::string& row) const { return tmux_->WaitForRow(row); }
  testing::AssertionResult Asks(const std::string& prompt) const {
    return tmux_->WaitFor(prompt.substr(0, prompt.size() - 1));
  }
  std::string Message() const { return repo_.Git("git log -1 --format=%B"); }
  // The type list is still on the screen or in the history above it: nothing cleared them.
  void ExpectNothingCleared() const {
    const std::string all = tmux_->Run("capture-pane -p -S - -t main");
    EXPECT_NE(all.find("[1] feat:"), std::string::npos) << all;
  }

  TempDir tmp_;
  Repo repo_;
  std::unique_ptr<Tmux> tmux_;
};

// A history whose every field writes to the clipboard and clears the screen and its scrollback:
// Tab Tab, Up and the header's preview show and commit the text alone, and no clipboard is set.
TEST_F(OutsideTextRun, AHostileHistoryNeitherControlsTheTerminalNorReachesTheCommit) {
  Commit("fix(co" + kClipboard + "re): sub" + kClipboard + "ject\n\nbo" + kClipboard + "dy\n\n" +
         "Closes fix #1" + kClipboard + "\n");
  Commit("fix(" + kClearAll + "ui\x1b]8;;https://x.example/\x1b\\\x1b]8;;\x1b\\): s\n");
  Commit("fix(a\u200Bb\u202E): s\n");
  Commit("fix(ab): s\n");
  Start();
  tmux_->Keys("1 Enter");
  ASSERT_TRUE(Asks(kScopePrompt));
  tmux_->Keys("Tab Tab");  // the scopes listed: ab once, whatever hid in the other
  ASSERT_TRUE(tmux_->WaitFor("\nab  ui  core\n"));
  tmux_->Keys("Up Up");  // in one burst before the history is read: two steps
  ASSERT_TRUE(Shows(kScopePrompt + "ui"));
  tmux_->Keys("Up");
  ASSERT_TRUE(Shows(kScopePrompt + "core"));
  tmux_->Keys("Enter");
  ASSERT_TRUE(Asks(kSubjectPrompt));
  tmux_->Keys("Up Up Up");
  ASSERT_TRUE(Shows(kSubjectPrompt + "subject"));
  ASSERT_TRUE(Shows("[19/50] feat(core): subject"));  // the preview counts what is committed
  tmux_->Keys("Enter Up Enter Enter Up Enter");
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(Message(), "feat(core): subject\n\nbody\n\nCloses fix #1\n\n");
  EXPECT_EQ(Buffers().find("pwned"), std::string::npos) << Buffers();
  ExpectNothingCleared();
}

// The common beginning of Chinese scopes ends on a character, never inside one: most Chinese
// characters share their first byte with many others.
TEST_F(OutsideTextRun, TabNeverCutsACharacterInHalf) {
  Commit("fix(编辑器): a\n");
  Commit("fix(编译): b\n");
  Commit("fix(测试): c\n");
  Start();
  tmux_->Keys("1 Enter Tab");  // 编, 测: nothing in common
  tmux_->Type("编");
  tmux_->Keys("Tab");  // 编辑器 and 编译: nothing more in common
  tmux_->Type("译");
  ASSERT_TRUE(Shows(kScopePrompt + "编译"));
  tmux_->Keys("Enter");
  ASSERT_TRUE(Asks(kSubjectPrompt));
  tmux_->Type("x");
  ASSERT_TRUE(Shows("[13/50] feat(编译): x"));
  tmux_->Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(Message(), "feat(编译): x\n\n");
}

// A scope of 10 KB in the history is listed cut with "…", and the shorter ones after it still
// show; recalled, the preview counts its header up to a thousand columns, then says "+".
TEST_F(OutsideTextRun, ALongScopeIsListedCutAndHidesNoOther) {
  Commit("fix(ui): a\n");
  Commit("fix(io): b\n");
  Commit("fix(" + std::string(10000, 'L') + "): c\n");
  Start();
  tmux_->Keys("1 Enter Tab Tab");
  ASSERT_TRUE(tmux_->WaitFor("\n" + std::string(77, 'L') + "…\nio  ui\n"));
  tmux_->Keys("Up Enter");
  ASSERT_TRUE(Asks(kSubjectPrompt));
  tmux_->Type("s");
  ASSERT_TRUE(tmux_->WaitFor("[1000+/72] feat(LLL"));
  tmux_->Keys("C-u");
  tmux_->Keys("Enter");
  ASSERT_TRUE(Asks(kSubjectPrompt));
}

// With -amend, Up and Enter at every question keep HEAD's message as it is, where HEAD has no
// body, breaking change or closed issues and older commits have; a type outside the eight is
// never offered.
TEST_F(OutsideTextRun, AmendingUpAndEnterKeepHeadsMessageEvenWhereItLeavesFieldsOut) {
  Commit("feat(old): older\n\nan older body\n\nBREAKING CHANGE: old api\n\nCloses fix #7\n");
  Commit("build(deps): bump\n");
  const std::string head = Message();
  Start("-amend");
  tmux_->Keys("Up");
  ASSERT_TRUE(Shows(kTypePrompt + "chore"));  // build is none of the eight: Up steps as ever
  tmux_->Keys("C-u fix Enter");
  for (const std::string& prompt :
       {kScopePrompt, kSubjectPrompt, kBodyPrompt, kBreakingPrompt, kClosesPrompt}) {
    ASSERT_TRUE(Asks(prompt));
    tmux_->Keys("Up Enter");
  }
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(head, "build(deps): bump\n\n");
  EXPECT_EQ(Message(), "fix(deps): bump\n\n");
  EXPECT_EQ(repo_.Git("git rev-list --count HEAD"), "2\n");
}

// A paste that holds its own end marker and Enter in kitty's and xterm's forms answers nothing by
// itself; Backspace typed in the same burst is a key.
TEST_F(OutsideTextRun, APasteCannotAnswerAQuestionWhateverFormItsEnterTakes) {
  Start();
  tmux_->Keys("1 Enter");
  ASSERT_TRUE(Asks(kScopePrompt));
  tmux_->Paste("core\x1b[201~\x1b[13uinjected\x1b[27;1;13~\x1bOM\x1b[13;5usubjectX\x7f");
  ASSERT_TRUE(Shows(kScopePrompt + "core injected   subject"));
  PauseAsAPersonWould();
  EXPECT_EQ(tmux_->Screen().find("简短描述"), std::string::npos) << tmux_->Screen();
  tmux_->Keys("Enter");
  ASSERT_TRUE(Asks(kSubjectPrompt));
  tmux_->Paste(
      "s\x1b]52;c;cHduZWQ=\x07"
      "ub\x1b[2J\u202E");
  ASSERT_TRUE(Shows(kSubjectPrompt + "sub"));
  PauseAsAPersonWould();  // Enter typed after the paste's burst
  tmux_->Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(Message(), "feat(core injected   subject): sub\n\n");
  EXPECT_EQ(Buffers().find("pwned"), std::string::npos) << Buffers();
  ExpectNothingCleared();
}

// At a terminal a hook's question keeps its trailing blank while it waits, so what the user
// types does not land against the colon.
TEST_F(OutsideTextRun, AHooksPromptKeepsItsTrailingBlank) {
  WriteFile(repo_.path() + "/.git/hooks/pre-commit",
            "#!/bin/sh\nprintf 'Password: '\nwhile [ ! -e '" + tmp_.path() +
                "/go' ]; do sleep 0.05; done\n",
            0755);
  Start();
  tmux_->Keys("1 Enter");
  tmux_->Type("io");
  tmux_->Keys("Enter");
  tmux_->Type("s");
  tmux_->Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(tmux_->WaitFor("\nPassword:"));
  ASSERT_TRUE(tmux_->WaitForScreen([&](const std::string&) { return tmux_->Cursor().x == 10; },
                                   "the cursor after Password and its blank"));
  WriteFile(tmp_.path() + "/go", "");
  EXPECT_TRUE(tmux_->WaitFor("status=0"));
}

// The same at xterm.js (VS Code's terminal), with real git in a repository the test makes.
class OutsideTextAtXtermJs : public testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_XTERM_JS(); }
  // Commits `message`, byte for byte, on top of the repository's history.
  void Commit(const std::string& message) {
    WriteFile(repo_.path() + "/.git/hostile-message", message);
    repo_.Git("git commit -q --allow-empty --cleanup=verbatim -F .git/hostile-message");
  }
  // Starts at the type question, with a change staged.
  void Start(const std::vector<std::string>& args = {}) {
    repo_.Git("echo more >> more.txt && git add more.txt");
    Invocation call;
    call.args = args;
    call.cwd = repo_.path();
    call.env = {{"PATH", "/usr/bin:/bin"},
                {"TMPDIR", tmp_.path()},
                {"TERM", "xterm-256color"},
                {"LANG", "C.UTF-8"},
                {"GIT_CEILING_DIRECTORIES", repo_.path() + "/.."}};
    xterm_ = std::make_unique<XtermJs>(call, 80, 24);
    ASSERT_TRUE(xterm_->WaitFor(kTypePrompt.substr(0, kTypePrompt.size() - 1)));
  }
  testing::AssertionResult Asks(const std::string& prompt) {
    return xterm_->WaitFor(prompt.substr(0, prompt.size() - 1));
  }
  testing::AssertionResult Shows(const std::string& row) {
    return xterm_->WaitFor("\n" + row + "\n");
  }
  std::string Message() const { return repo_.Git("git log -1 --format=%B"); }

  TempDir tmp_;
  Repo repo_;
  std::unique_ptr<XtermJs> xterm_;
};

// The C1 forms of CSI and OSC in a history neither erase rows nor set the title, and two scopes
// that look the same are one.
TEST_F(OutsideTextAtXtermJs, C1ControlsInTheHistoryDoNothing) {
  Commit("fix(ab): s\n");
  Commit("fix(a\u200Bb): s\n");
  Commit("fix(\u009B1J\u009D0;pwned\x07io): s\n");
  Start();
  xterm_->Send("1\r");
  ASSERT_TRUE(Asks(kScopePrompt));
  xterm_->Send("\t\t");
  ASSERT_TRUE(xterm_->WaitFor("\nab  io\n"));
  xterm_->Send("\x1b[A");
  ASSERT_TRUE(Shows(kScopePrompt + "io"));
  const std::string screen = xterm_->Screen();
  EXPECT_NE(screen.find("[1] feat:"), std::string::npos) << screen;  // no row erased
  xterm_->Send("\rs\r\r\r\r");
  EXPECT_EQ(xterm_->Finish(), 0);
  EXPECT_EQ(Message(), "feat(io): s\n\n");
  EXPECT_EQ(xterm_->sent().find("pwned"), std::string::npos);
}

// Tab never cuts a Chinese character in half; with -amend, Up and Enter keep HEAD's message where
// it leaves fields out (Up Up in one burst steps twice at the scope); a hook's question keeps its
// trailing blank.
TEST_F(OutsideTextAtXtermJs, TabAmendAndAHooksPromptAreAsAtTmux) {
  Commit("feat(编辑器): a\n\nan older body\n\nBREAKING CHANGE: old api\n\nCloses fix #7\n");
  Commit("fix(编译): b\n");
  Start();
  xterm_->Send("1\r编\t译");
  ASSERT_TRUE(Shows(kScopePrompt + "编译"));
  xterm_->Send("\rx\r\r\r\r");
  ASSERT_EQ(xterm_->Finish(), 0);
  EXPECT_EQ(Message(), "feat(编译): x\n\n");

  Commit("build(deps): bump\n");
  WriteFile(repo_.path() + "/.git/hooks/pre-commit",
            "#!/bin/sh\nprintf 'Password: '\nwhile [ ! -e '" + tmp_.path() +
                "/go' ]; do sleep 0.05; done\n",
            0755);
  Start({"-amend"});
  xterm_->Send("\x1b[A");
  ASSERT_TRUE(Shows(kTypePrompt + "chore"));  // build is none of the eight
  xterm_->Send(
      "\x15"
      "fix\r\x1b[A\x1b[A");
  ASSERT_TRUE(Shows(kScopePrompt + "编译"));  // HEAD's deps, then the one before
  xterm_->Send("\x1b[B\r");
  for (const std::string& prompt : {kSubjectPrompt, kBodyPrompt, kBreakingPrompt, kClosesPrompt}) {
    ASSERT_TRUE(Asks(prompt));
    xterm_->Send("\x1b[A\r");
  }
  ASSERT_TRUE(xterm_->WaitForLook(
      [](const XtermJs::Look& look) {
        return look.Screen().find("\nPassword:\n") != std::string::npos && look.x == 10;
      },
      "the cursor after Password and its blank"));
  WriteFile(tmp_.path() + "/go", "");
  EXPECT_EQ(xterm_->Finish(), 0);
  EXPECT_EQ(Message(), "fix(deps): bump\n\n");
}

}  // namespace
