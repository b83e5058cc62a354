// Earlier answers recalled from the repository's history at a real terminal (tmux), with real git:
// Tab and Up at the scope, Up and Down with edits at the subject and body, every question with
// -amend; and that nothing is read in a piped run, nor waited for when git log hangs.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "harness.h"

namespace {

const std::string kScopePrompt = "说明本次提交的影响范围(必填): ";
const std::string kSubjectPrompt = "对本次提交进行简短描述(必填): ";
const std::string kBodyPrompt = "对本次提交进行完整描述(选填): ";

class HistoryRun : public testing::Test {
 protected:
  // A history of 40 commits, the most recent last here: scopes used more and less often, some
  // messages in the program's layout (with a body, a breaking change and closed issues), some not.
  void SetUp() override {
    std::string script = "git commit -q -m 'initial import' && ";
    for (int i = 1; i <= 38; ++i) {
      const char* scope = i % 3 == 0 ? "parser" : i % 5 == 0 ? "pager" : i % 2 == 0 ? "io" : "ui";
      script += "git commit -q --allow-empty -m 'fix(" + std::string(scope) + "): change " +
                std::to_string(i) + "' && ";
    }
    script +=
        "git commit -q --allow-empty -F - <<'EOF'\n"
        "feat(解析器): 支持空输入\n\n对空行也返回结果\n\nBREAKING CHANGE: 旧接口去掉\n\n"
        "Closes fix #12\nEOF\n";
    repo_.Git(script);
    repo_.Git("echo more > more.txt && git add more.txt");
  }
  // Starts the program in `dir` (the repository by default), with `args`, at the type question.
  void Start(const std::string& args = "", std::string dir = "") {
    if (dir.empty()) {
      dir = repo_.path();
    }
    tmux_ = std::make_unique<Tmux>(ProgramInTmux(dir, path_, tmp_.path(), args), 80, 24,
                                   "选择或输入一个提交类型(必填):");
  }
  testing::AssertionResult Shows(const std::string& row) const { return tmux_->WaitForRow(row); }
  // Waits for `prompt`, as a row shows it without its trailing blank.
  testing::AssertionResult Asks(const std::string& prompt) const {
    return tmux_->WaitFor(prompt.substr(0, prompt.size() - 1));
  }
  std::string Message() const { return repo_.Git("git log -1 --format=%B"); }

  std::string path_ = "/usr/bin:/bin";
  TempDir tmp_;
  Repo repo_;
  std::unique_ptr<Tmux> tmux_;
};

TEST_F(HistoryRun, TabCompletesAndUpRecallsTheScopesOfTheHistory) {
  Start();
  tmux_->Keys("1 Enter");
  tmux_->Type("p");
  tmux_->Keys("Tab");  // parser and pager: as far as they agree
  ASSERT_TRUE(Shows(kScopePrompt + "pa"));
  tmux_->Keys("Tab");  // again: both, the most used first
  ASSERT_TRUE(tmux_->WaitFor("\nparser  pager\n" + kScopePrompt + "pa\n"));
  tmux_->Keys("C-u Up");  // the most recent first
  ASSERT_TRUE(Shows(kScopePrompt + "解析器"));
  tmux_->Keys("Up");
  ASSERT_TRUE(Shows(kScopePrompt + "io"));  // change 38
  tmux_->Keys("Up");
  ASSERT_TRUE(Shows(kScopePrompt + "ui"));  // change 37
  tmux_->Keys("Down Down Down");            // past the newest: what was typed, here nothing
  ASSERT_TRUE(Shows(kScopePrompt.substr(0, kScopePrompt.size() - 1)));
  tmux_->Type("ui");
  tmux_->Keys("Enter");
  ASSERT_TRUE(Asks(kSubjectPrompt));
  tmux_->Type("s");
  tmux_->Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(Message(), "feat(ui): s\n\n");
}

// As readline's history: an answer edited while recalled stays so while moving, and Down past the
// newest comes back to the answer being typed.
TEST_F(HistoryRun, UpAndDownRecallEarlierAnswersWithTheirEditsKept) {
  Start();
  tmux_->Keys("2 Enter");
  tmux_->Type("io");
  tmux_->Keys("Enter");
  ASSERT_TRUE(Asks(kSubjectPrompt));
  tmux_->Type("new");
  tmux_->Keys("Up");
  ASSERT_TRUE(Shows(kSubjectPrompt + "支持空输入"));
  tmux_->Keys("Up");
  ASSERT_TRUE(Shows(kSubjectPrompt + "change 38"));
  tmux_->Type("!");
  tmux_->Keys("Up Down");
  ASSERT_TRUE(Shows(kSubjectPrompt + "change 38!"));
  tmux_->Keys("Down Down");
  ASSERT_TRUE(Shows(kSubjectPrompt + "new"));
  tmux_->Keys("Up Up Enter");
  ASSERT_TRUE(Asks(kBodyPrompt));
  tmux_->Keys("Up");  // the one body of the history
  ASSERT_TRUE(Shows(kBodyPrompt + "对空行也返回结果"));
  tmux_->Keys("Enter Enter Enter");
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(Message(), "fix(io): change 38!\n\n对空行也返回结果\n\n");
}

// Amending, Up then Enter at each question gives the amended commit's message again.
TEST_F(HistoryRun, AmendingRecallsTheAmendedCommitFirstAtEveryQuestion) {
  const std::string before = Message();
  Start("-amend");
  tmux_->Keys("Up");
  ASSERT_TRUE(Shows("选择或输入一个提交类型(必填): feat"));
  for (int question = 0; question < 6; ++question) {
    tmux_->Keys(question == 0 ? "Enter" : "Up Enter");
    PauseAsAPersonWould(100);
  }
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(Message(), before);
  EXPECT_EQ(repo_.Git("git rev-list --count HEAD"), "40\n");
}

// A git log that hangs delays no key: typing goes on, it is killed once its second is up (the key
// that asked then does nothing), and a program ended by a signal meanwhile leaves it not running.
TEST_F(HistoryRun, AHangingGitLogDelaysNoKeyAndIsNotLeftRunning) {
  FakeGit git(
      "case \"$*\" in *log*) echo $$ > \"$(dirname \"$0\")/log.pid\"; exec sleep 600;; esac\n"
      "exec /usr/bin/git \"$@\"\n");
  path_ = git.path_list() + ":/usr/bin:/bin";
  const auto log_pid = [&] {
    std::string pid = ReadFile(git.dir() + "/log.pid");
    pid.erase(pid.find_last_not_of('\n') + 1);
    return pid;
  };
  const auto gone = [&](const std::string& pid) {
    return Eventually(
        [&] { return Sh("kill -0 " + pid + " 2>/dev/null || echo gone") == "gone\n"; });
  };
  Start();
  tmux_->Keys("1 Enter Up");
  tmux_->Type("abc");
  ASSERT_TRUE(Shows(kScopePrompt + "abc"));
  ASSERT_TRUE(Eventually([&] { return !log_pid().empty(); }));
  EXPECT_TRUE(gone(log_pid()));
  tmux_->Keys("Up Enter");  // nothing to recall: abc stays
  ASSERT_TRUE(Asks(kSubjectPrompt));
  tmux_->Keys("C-c");

  unlink((git.dir() + "/log.pid").c_str());
  Start();
  tmux_->Keys("1 Enter Tab");
  ASSERT_TRUE(Eventually([&] { return !log_pid().empty(); }));
  pid_t program = 0;
  for (const pid_t pid : tmux_->Processes(TIJIAO_BINARY)) {
    if (ReadFile("/proc/" + std::to_string(pid) + "/comm") != "sh\n") {
      program = pid;  // not the shell that started it
    }
  }
  ASSERT_NE(program, 0);
  kill(program, SIGTERM);  // the program alone, not its group
  EXPECT_TRUE(gone(log_pid()));
  EXPECT_TRUE(tmux_->WaitFor("status=143"));
  EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
}

// While the subject is typed, the row under it shows the header as it will be committed and its
// width (a Han character two columns): dim up to 50, yellow over 50, red over 72. The cursor stays
// on the answer, and after Enter the row is gone: the dialogue that stays is as ever.
TEST_F(HistoryRun, TheHeaderAsItWillBeIsShownUnderTheSubjectWhileItIsTyped) {
  Start();
  tmux_->Keys("1 Enter");
  tmux_->Type("解析器");
  tmux_->Keys("Enter");
  ASSERT_TRUE(Asks(kSubjectPrompt));
  const auto coloured = [&](const std::string& row) {
    return tmux_->WaitForScreen(
        [&](const std::string&) {
          return tmux_->Run("capture-pane -p -e -t main").find(row) != std::string::npos;
        },
        "the row " + row);
  };
  tmux_->Type("修复空输入的问题");  // 14 + 16 columns
  EXPECT_TRUE(coloured("\x1b[2m[30/50]"));
  EXPECT_TRUE(Shows("[30/50] feat(解析器): 修复空输入的问题"));
  EXPECT_TRUE(Shows(kSubjectPrompt + "修复空输入的问题"));
  EXPECT_EQ(tmux_->Cursor().x, 46);       // on the answer's row
  tmux_->Type("并且让输出更加清楚一些");  // 52
  EXPECT_TRUE(coloured("\x1b[33m[52/72]"));
  tmux_->Type("以便阅读和理解再加一些");  // 74
  EXPECT_TRUE(coloured("\x1b[31m[74/72]"));
  tmux_->Keys("Enter");
  ASSERT_TRUE(tmux_->WaitFor("对本次提交进行完整描述(选填):"));
  const std::string screen = tmux_->Screen();
  EXPECT_EQ(screen.find("[74/72]"), std::string::npos) << screen;
  EXPECT_NE(screen.find("\n解再加一些\n\n对本次提交进行完整描述(选填):"), std::string::npos)
      << screen;
}

// A history of documented commits, 600 of about 1 KB each, more than a pipe holds: git writes
// into an ordinary pipe and waits while it is full, so Up and Tab work as with short messages.
TEST_F(HistoryRun, ALongHistoryOfLongMessagesIsRecalledWhole) {
  std::string stream;
  for (int i = 1; i <= 600; ++i) {
    std::string message = "fix(module" + std::to_string(i % 7) + "): change " + std::to_string(i) +
                          "\n\n" + std::string(1000, static_cast<char>('a' + i % 26)) + "\n";
    stream += "commit refs/heads/long\nmark :" + std::to_string(i) +
              "\ncommitter A <a@example.org> 1700000000 +0000\ndata " +
              std::to_string(message.size()) + "\n" + message +
              (i > 1 ? "from :" + std::to_string(i - 1) + "\n" : "") + "\n";
  }
  WriteFile(tmp_.path() + "/stream", stream);
  repo_.Git("git fast-import --quiet < " + tmp_.path() + "/stream && rm " + tmp_.path() +
            "/stream && git symbolic-ref HEAD refs/heads/long");
  Start();
  tmux_->Keys("1 Enter Up");
  ASSERT_TRUE(Shows(kScopePrompt + "module5"));  // change 600
  tmux_->Keys("C-u");
  tmux_->Type("module");
  tmux_->Keys("Tab Tab");
  ASSERT_TRUE(tmux_->WaitFor("module5  module4  module3"));
  tmux_->Keys("C-u Up Enter");  // on from the answer edited: change 599's
  ASSERT_TRUE(Asks(kSubjectPrompt));
  tmux_->Keys("Up Enter Up Enter Enter Enter");
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(Message(), "feat(module4): change 600\n\n" + std::string(1000, 'c') + "\n\n");
}

// A git that closes its output and lingers, with a child of its own: the keys wait no longer
// than the history's second, and the git and its child are ended together.
TEST_F(HistoryRun, AGitThatClosesItsOutputAndLingersHoldsNoKeyAndIsEndedWithItsChild) {
  FakeGit git(
      "case \"$*\" in *log*) exec >&-; sleep 600 & echo $! > \"$(dirname \"$0\")/child.pid\";"
      " wait; exit 0;; esac\nexec /usr/bin/git \"$@\"\n");
  path_ = git.path_list() + ":/usr/bin:/bin";
  Start();
  tmux_->Keys("1 Enter Up");
  tmux_->Type("abc");
  ASSERT_TRUE(Shows(kScopePrompt + "abc"));
  std::string child;
  ASSERT_TRUE(Eventually([&] {
    child = ReadFile(git.dir() + "/child.pid");
    return !child.empty();
  }));
  child.erase(child.find_last_not_of('\n') + 1);
  EXPECT_TRUE(
      Eventually([&] { return Sh("kill -0 " + child + " 2>/dev/null || echo gone") == "gone\n"; }));
  tmux_->Keys("Enter");
  tmux_->Type("s");
  tmux_->Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(tmux_->WaitFor("status=0"));
  EXPECT_EQ(Message(), "feat(abc): s\n\n");
}

// Without a history (a repository with no commit yet, or none at all), Up and Tab do nothing and
// nothing is shown.
TEST_F(HistoryRun, WithoutAHistoryUpAndTabDoNothing) {
  TempDir empty;
  Sh("cd " + empty.path() + " && git init -q && echo a > a && git add a");
  TempDir outside;
  for (const std::string& dir : {empty.path(), outside.path()}) {
    SCOPED_TRACE(dir);
    Start("", dir);
    tmux_->Keys("1 Enter");
    tmux_->Type("x");
    tmux_->Keys("Up Tab Up Tab");
    tmux_->Type("y");
    ASSERT_TRUE(Shows(kScopePrompt + "xy"));
    tmux_->Keys("Down Enter");
    ASSERT_TRUE(Asks(kSubjectPrompt));
    tmux_->Keys("Up");
    tmux_->Type("s");
    ASSERT_TRUE(Shows(kSubjectPrompt + "s"));
    tmux_->Keys("Enter Enter Enter Enter");
    ASSERT_TRUE(tmux_->WaitFor("status="));
    // The dialogue says nothing of the history (outside a repository, git commit's own word
    // comes after it).
    const std::string screen = tmux_->Screen();
    const std::string dialogue = screen.substr(0, screen.find("如果本次提交针对某个issue"));
    EXPECT_EQ(dialogue.find("error"), std::string::npos) << screen;
    EXPECT_EQ(dialogue.find("fatal"), std::string::npos) << screen;
  }
}

// Piped answers read no history: git runs once, to commit.
TEST_F(HistoryRun, NothingIsReadInAPipedRun) {
  FakeGit git("echo \"$*\" >> \"$(dirname \"$0\")/runs\"\n");
  Invocation call;
  call.env = {{"PATH", git.path_list()}};
  call.input = "1\nscope\nsubject\n\n\n\n";
  const RunResult run = RunProgram(call);
  EXPECT_EQ(run.exit_code, 0) << run.out;
  const std::string runs = ReadFile(git.dir() + "/runs");
  EXPECT_EQ(runs.find("log"), std::string::npos) << runs;
  EXPECT_NE(runs.find("commit"), std::string::npos) << runs;
}

}  // namespace
