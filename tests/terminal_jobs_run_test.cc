// The program at a real terminal as its users start it, `git tijiao` from an interactive bash in
// tmux, with real git in a temporary repository: job control (Ctrl-Z, fg, bg, &, SIGSTOP), a
// terminal that goes away mid-answer, and keys and pastes that a slow link spreads out or that a
// web page crafts. Each case is judged by the screen, the commit git made (or none), the files
// left in TMPDIR and the terminal's modes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "harness.h"

namespace {

// The state letter of a process ('T' when stopped), or 0 when it is gone.
char StateOf(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(") ");
  return end == std::string::npos ? '\0' : stat[end + 2];
}

class GitTijiao : public testing::Test {
 protected:
  GitTijiao() {
    WriteFile(dir_ / "bashrc", "PS1='$ '\n");
    Sh("mkdir " + Quoted(dir_ / "bin"));
    // git finds the program on PATH as git-tijiao; under a wrapper (valgrind) it runs inside it.
    const char* wrapper = getenv("TIJIAO_TEST_WRAPPER");
    WriteFile(dir_ / "bin/git-tijiao",
              "#!/bin/sh\nexec " + std::string(UnderWrapper() ? wrapper : "") + " " +
                  TIJIAO_BINARY + " \"$@\"\n",
              0755);
    // The hook notes the terminal's modes while git runs, and waits for a go when asked to.
    repo_.Git(
        "mkdir -p .git/hooks && printf '%s\\n' '#!/bin/sh' "
        "'stty -g < /dev/tty > \"$MARKS/modes\"' 'touch \"$MARKS/hook\"' "
        "'while [ -e \"$MARKS/hold\" ]; do sleep 0.05; done' > .git/hooks/pre-commit && "
        "chmod +x .git/hooks/pre-commit");
  }

  // An interactive bash in tmux, in the repository, with the program and git on PATH.
  void StartShell(int columns = 80) {
    tmux_ = std::make_unique<Tmux>(
        "env -i HOME=" + dir_.path() + " TERM=screen LANG=C.UTF-8 PATH=" + dir_ / "bin" +
            ":/usr/bin:/bin TMPDIR=" + tmp_.path() + " MARKS=" + marks_.path() + " " +
            kGitIdentity + " bash --rcfile " + dir_ / "bashrc" + " -i",
        columns, 24, "$");
    Shell("cd " + repo_.path() + " && stty -g > " + dir_ / "before" + " && clear");
  }
  // Runs `command` at the shell's prompt.
  void Shell(const std::string& command) const {
    tmux_->Type(command);
    tmux_->Keys("Enter");
  }
  // Clears the screen, then runs `command` at the shell's prompt, having waited until the clear
  // is done: what is waited for next is then drawn afresh, not a copy left from before.
  void ClearThen(const std::string& command) {
    const std::string n = std::to_string(++clears_);
    // The shell prints the mark only once the clear is done; the typed line shows `$((n))`.
    Shell("clear; echo cleared $((" + n + ")); " + command);
    ASSERT_TRUE(tmux_->WaitFor("cleared " + n + "\n"));
  }
  // Starts the dialogue as `command` and waits for the type question.
  void StartDialogue(const std::string& command = "git tijiao") {
    StartShell();
    Shell(command);
    ASSERT_TRUE(tmux_->WaitFor("选择或输入一个提交类型(必填):"));
  }
  // The program's process, once there is exactly one.
  pid_t Program() const {
    std::vector<pid_t> pids;
    EXPECT_TRUE(Eventually([&] { return (pids = tmux_->Processes(TIJIAO_BINARY)).size() == 1; }));
    return pids.empty() ? -1 : pids[0];
  }
  // Waits until every process of the job (git, the program, a hook) is stopped.
  testing::AssertionResult Stopped(pid_t pid) const {
    if (Eventually([&] { return StateOf(pid) == 'T' && StateOf(ParentOf(pid)) == 'T'; })) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "not stopped: program " << StateOf(pid) << ", parent " << StateOf(ParentOf(pid));
  }
  static pid_t ParentOf(pid_t pid) {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(") ");
    return end == std::string::npos ? -1 : std::atoi(stat.c_str() + end + 4);
  }
  // Waits for the end of the run and returns its exit status, as the shell saw it. (It is asked
  // for afterwards: bash goes on with the rest of a command line when a job in it stops.)
  int Status() const {
    EXPECT_TRUE(Eventually([&] { return tmux_->Processes(TIJIAO_BINARY).empty(); }))
        << tmux_->Screen();
    Shell("echo status=$? > " + dir_ / "status");
    return NotedStatus();
  }
  int NotedStatus() const {
    EXPECT_TRUE(Eventually([&] { return !ReadFile(dir_ / "status").empty(); }));
    const std::string status = ReadFile(dir_ / "status");
    return status.starts_with("status=") ? std::atoi(status.c_str() + 7) : -1;
  }
  std::string Committed() const { return repo_.Git("git log -1 --format=%B 2>/dev/null || true"); }
  void ExpectModesRestored() const {
    Shell("stty -g > " + dir_ / "after");
    EXPECT_TRUE(Eventually([&] { return !ReadFile(dir_ / "after").empty(); }));
    EXPECT_EQ(ReadFile(dir_ / "after"), ReadFile(dir_ / "before"));
  }
  // Answers the questions after the scope, and checks what was committed and left behind.
  void FinishAndExpect(const std::string& message) {
    tmux_->Keys("Enter");
    tmux_->Type("subject");
    tmux_->Keys("Enter Enter Enter Enter");
    EXPECT_EQ(Status(), 0);
    EXPECT_EQ(Committed(), message + "\n\n");
    EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
    // The terminal was in its own modes while git ran, and is after.
    EXPECT_EQ(ReadFile(marks_ / "modes"), ReadFile(dir_ / "before"));
    ExpectModesRestored();
  }

  TempDir dir_;
  TempDir tmp_;
  TempDir marks_;
  Repo repo_;
  std::unique_ptr<Tmux> tmux_;
  int clears_ = 0;
};

const std::string kScopePrompt = "说明本次提交的影响范围(必填): ";

// Stops and continues: not under valgrind, which catches every signal itself and so is never
// stopped by SIGTSTP or SIGTTIN.
class JobControl : public GitTijiao {
 protected:
  void SetUp() override {
    SKIP_UNDER_WRAPPER("it catches every signal itself, so nothing stops it");
  }
};

TEST_F(JobControl, CtrlZStopsItOnceAndFgBringsItBackEveryTime) {
  StartDialogue();
  tmux_->Keys("3 Enter");
  tmux_->Type("范围");
  std::string typed = "范围";
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + typed));
    tmux_->Keys("C-z");
    ASSERT_TRUE(tmux_->WaitFor("Stopped"));
    ASSERT_TRUE(Stopped(Program()));
    // Stopped with the terminal as the shell had it.
    ClearThen("stty -g > " + Quoted(dir_ / "stopped") + "; fg");
    ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + typed));
    EXPECT_EQ(ReadFile(dir_ / "stopped"), ReadFile(dir_ / "before"));
    tmux_->Type(std::to_string(round));
    typed += std::to_string(round);
  }
  ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + typed));
  FinishAndExpect("docs(" + typed + "): subject");
}

TEST_F(JobControl, BgLeavesItStoppedUntilFg) {
  StartDialogue();
  tmux_->Keys("1 Enter");
  tmux_->Type("abc");
  ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + "abc"));
  tmux_->Keys("C-z");
  ASSERT_TRUE(tmux_->WaitFor("Stopped"));
  ClearThen("bg");
  ASSERT_TRUE(tmux_->WaitFor("git tijiao &\n"));
  // Continued in the background, it stops again, as any reader of the terminal does there, and
  // draws nothing.
  ASSERT_TRUE(Stopped(Program()));
  EXPECT_EQ(tmux_->Screen().find("说明"), std::string::npos) << tmux_->Screen();
  ClearThen("fg");
  ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + "abc"));
  tmux_->Keys("Left");
  tmux_->Type("X");
  ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + "abXc"));
  FinishAndExpect("feat(abXc): subject");
}

TEST_F(JobControl, StartedInTheBackgroundItWaitsForFgBeforeShowingAnything) {
  StartShell();
  Shell("git tijiao & ");
  std::vector<pid_t> pids;
  ASSERT_TRUE(Eventually([&] { return (pids = tmux_->Processes(TIJIAO_BINARY)).size() == 1; }));
  ASSERT_TRUE(Stopped(pids[0]));
  EXPECT_EQ(tmux_->Screen().find("feat"), std::string::npos) << tmux_->Screen();
  ClearThen("fg");
  ASSERT_TRUE(tmux_->WaitFor("[8] chore:"));
  ASSERT_TRUE(tmux_->WaitFor("选择或输入一个提交类型(必填):"));
  tmux_->Keys("2 Enter");
  tmux_->Type("bg");
  ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + "bg"));
  tmux_->Keys("Enter");
  tmux_->Type("subject");
  tmux_->Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(Eventually([&] { return !Committed().empty(); }));
  EXPECT_EQ(Committed(), "fix(bg): subject\n\n");
}

// Stopped and continued from elsewhere: started as git-tijiao, the shell takes the terminal back
// and resets its modes meanwhile; started as git tijiao, the shell never notices. Either way the
// editor is in raw mode again, with the question drawn, before it takes a key.
TEST_F(JobControl, SigstopAndSigcontFromElsewhereThenFg) {
  for (const std::string command : {"git-tijiao", "git tijiao"}) {
    SCOPED_TRACE(command);
    unlink((dir_ / "status").c_str());
    unlink((dir_ / "after").c_str());
    repo_.Git("echo more >> hello.txt && git add hello.txt");
    StartDialogue(command);
    tmux_->Keys("1 Enter");
    tmux_->Type("abc");
    ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + "abc"));
    const pid_t pid = Program();
    kill(pid, SIGSTOP);
    ASSERT_TRUE(Eventually([&] { return StateOf(pid) == 'T'; }));
    if (command == "git-tijiao") {
      ASSERT_TRUE(tmux_->WaitFor("Stopped"));
    }
    kill(pid, SIGCONT);
    if (command == "git-tijiao") {
      ASSERT_TRUE(Eventually([&] { return StateOf(pid) == 'T'; }));  // in the background
      ClearThen("fg");
    }
    ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + "abc"));
    tmux_->Type("xyz");
    tmux_->Keys("Home");
    tmux_->Type(">");
    ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + ">abcxyz"));
    FinishAndExpect("feat(>abcxyz): subject");
    tmux_.reset();
  }
}

TEST_F(JobControl, CtrlZWhileAHookRunsStopsBothAndFgGoesOn) {
  WriteFile(marks_ / "hold", "");
  StartDialogue();
  tmux_->Keys("1 Enter");
  tmux_->Type("hook");
  tmux_->Keys("Enter");
  tmux_->Type("subject");
  tmux_->Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(Eventually([&] { return access((marks_ / "hook").c_str(), F_OK) == 0; }));
  tmux_->Keys("C-z");
  ASSERT_TRUE(tmux_->WaitFor("Stopped"));
  ASSERT_TRUE(Stopped(Program()));
  Shell("fg");
  unlink((marks_ / "hold").c_str());
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(Committed(), "feat(hook): subject\n\n");
  EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
}

// The terminal goes away mid-answer: what was typed is no answer, with hang-ups caught (the run
// ends by SIGHUP) or ignored (it ends with status 1); no commit, no file.
TEST_F(GitTijiao, AClosedTerminalCommitsNothingAndLeavesNoFile) {
  for (const std::string trap : {"", "trap '' HUP; "}) {
    SCOPED_TRACE(trap);
    unlink((dir_ / "status").c_str());
    StartDialogue(trap + "git tijiao; echo status=$? > " + dir_ / "status");
    tmux_->Keys("2 Enter");
    tmux_->Type("sc");
    tmux_->Keys("Enter");
    tmux_->Type("half-typed");
    ASSERT_TRUE(tmux_->WaitFor("half-typed"));
    const pid_t pid = Program();
    tmux_.reset();  // the pane, its terminal and the server go
    ASSERT_TRUE(Eventually([&] { return StateOf(pid) == 0; }));
    EXPECT_EQ(Committed(), "");
    EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
    if (!trap.empty()) {
      EXPECT_EQ(NotedStatus(), 1);
    }
  }
}

// Left in the background by a subshell that has gone, the program's group is orphaned: no shell
// can bring it to the foreground, and the terminal neither stops it nor lets it read. It ends at
// once, with one line and status 1, instead of waiting for ever.
TEST_F(GitTijiao, InAnOrphanedBackgroundGroupItEndsAtOnceSayingSo) {
  StartShell();
  // The inner job starts once the subshell that started it has gone, which orphans its group; an
  // asynchronous command reads /dev/null unless told otherwise.
  ClearThen(
      "( outer=$BASHPID; (while kill -0 $outer 2>/dev/null; do sleep 0.05; done; "
      "git tijiao < /dev/tty; echo status=$? > " +
      dir_ / "status" + ") & )");
  EXPECT_EQ(NotedStatus(), 1);
  EXPECT_TRUE(tmux_->WaitFor("the terminal cannot be read from the background; nothing committed"));
  EXPECT_EQ(Committed(), "");
  EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
  ExpectModesRestored();
}

TEST_F(GitTijiao, APasteWithoutItsEndIsOverOnceTheTerminalFallsQuiet) {
  StartDialogue();
  tmux_->Keys("1 Enter");
  tmux_->Send("\x1b[200~half a paste\r");
  ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + "half a paste"));
  PauseAsAPersonWould(1500);
  FinishAndExpect("feat(half a paste): subject");
}

// A paste that holds its own end marker, as a web page can make one: no question is answered
// without a key press.
TEST_F(GitTijiao, APasteHoldingItsOwnEndMarkerAnswersNothingByItself) {
  StartDialogue();
  tmux_->Keys("1 Enter");
  tmux_->Paste("abc\x1b[201~\rINJECTED subject\rinjected body\r");
  ASSERT_TRUE(tmux_->WaitForRow(kScopePrompt + "abc INJECTED subject injected body"));
  PauseAsAPersonWould();
  EXPECT_EQ(tmux_->Screen().find("简短描述"), std::string::npos) << tmux_->Screen();
  FinishAndExpect("feat(abc INJECTED subject injected body): subject");
}

}  // namespace
