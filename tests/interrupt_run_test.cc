// Interrupts, hang-ups and a closed output while git runs, and how git is started: real git with a
// slow pre-commit hook, a pseudo-terminal for what a person sees, a stand-in git for what real git
// cannot be made to show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "harness.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kAnswers = "1\ncore\nslow hook\n\n\n\n";
constexpr int kHookSeconds = 4;

bool WaitForFile(const std::string& path, int seconds = 20) {
  const auto deadline = Clock::now() + std::chrono::seconds(seconds);
  while (access(path.c_str(), F_OK) != 0) {
    if (Clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A repository whose pre-commit hook says so when it starts, then takes a few seconds: time to
// interrupt git in the middle of its work.
class SlowHook : public testing::Test {
 protected:
  void SetUp() override {
    repo_.Git(
        "mkdir -p .git/hooks && printf '#!/bin/sh\\ntouch \"$HOOK_MARK\"\\necho hook started\\n"
        "sleep " +
        std::to_string(kHookSeconds) +
        "\\n' > .git/hooks/pre-commit && chmod +x .git/hooks/pre-commit");
  }
  Invocation Call() const {
    Invocation call;
    call.input = kAnswers;
    call.cwd = repo_.path();
    call.env = {{"TMPDIR", tmp_.path()}, {"HOOK_MARK", mark_}};
    return call;
  }
  bool Committed() const {
    return system(
               ("git -C '" + repo_.path() + "' rev-parse -q --verify HEAD >/dev/null").c_str()) ==
           0;
  }
  // What a commit started now would have done by the time the hook ends, and a little more.
  static void OutwaitTheHook() { std::this_thread::sleep_for(std::chrono::seconds(kHookSeconds)); }

  Repo repo_;
  TempDir tmp_;  // the message file's directory, empty unless a file is left behind
  TempDir mark_dir_;
  const std::string mark_ = mark_dir_ / "hook-started";
};

// The program with its answers from a file and its output on a pipe that the test holds.
struct Background {
  explicit Background(const Invocation& call) {
    // Opened here, before the scratch directory goes: a child that opened it itself could find
    // it removed already, and read no answers at all.
    TempDir scratch;
    WriteFile(scratch / "input", call.input);
    const int in = open((scratch / "input").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(in, 0);
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid = fork();
    if (pid == 0) {
      dup2(in, 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(out[0]);
      close(out[1]);
      ExecProgram(call);
    }
    close(in);
    close(out[1]);
    output = out[0];
  }
  ~Background() {
    if (output >= 0) {
      close(output);
    }
  }
  int Wait() const {
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }
  // What it printed, read to the end.
  std::string Output() const {
    std::string shown;
    char buffer[4096];
    for (ssize_t n; (n = read(output, buffer, sizeof buffer)) > 0;) {
      shown.append(buffer, static_cast<size_t>(n));
    }
    return shown;
  }
  pid_t pid = -1;
  int output = -1;
};

TEST_F(SlowHook, ASignalToTheProgramAloneReachesGitAndNoCommitLandsAfterwards) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGXCPU}) {
    SCOPED_TRACE(strsignal(sig));
    Background run(Call());
    ASSERT_TRUE(WaitForFile(mark_));
    kill(run.pid, sig);
    const auto sent = Clock::now();
    const int status = run.Wait();
    // Not held up by the hook's sleep, which keeps git's output pipe open after git has ended.
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(kHookSeconds - 1));
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
    OutwaitTheHook();
    EXPECT_FALSE(Committed());
    unlink(mark_.c_str());
  }
}

TEST_F(SlowHook, CtrlCAtTheTerminalEndsTheRunByInterruptWithNothingLeft) {
  TerminalSession session(Call());
  ASSERT_TRUE(session.WaitFor("选择或输入一个提交类型(必填): "));
  session.Type(kAnswers);
  ASSERT_TRUE(WaitForFile(mark_));
  session.Type("\x03");
  const int status = session.Finish();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
  OutwaitTheHook();
  EXPECT_FALSE(Committed());
}

TEST_F(SlowHook, AReaderThatGoesAwayWhileGitRunsLeavesTheCommitAndStatusZero) {
  Background run(Call());
  ASSERT_TRUE(WaitForFile(mark_));
  close(run.output);
  run.output = -1;
  const int status = run.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(Committed());
  EXPECT_EQ(repo_.Git("git log -1 --format=%s"), "feat(core): slow hook\n");
  EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
}

// A HEAD that was there before the run is never told as its commit, whatever its message, date
// or second: the same answers committed just before, another change staged, then an interrupt
// while the hook runs; with a fixed committer date too, and amending.
TEST_F(SlowHook, AnInterruptedRunNeverTakesAnEarlierCommitWithItsMessageForItsOwn) {
  const std::string hook = repo_.Git("cat .git/hooks/pre-commit");
  static const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
  } kCases[] = {
      {"same second", {}, {}},
      {"fixed committer date", {}, {{"GIT_COMMITTER_DATE", "2020-01-01T00:00:00"}}},
      {"amending, fixed date", {"-amend"}, {{"GIT_COMMITTER_DATE", "2020-01-01T00:00:00"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    repo_.Git("rm -f .git/hooks/pre-commit && echo " + std::string(c.name) + " >> a && git add a");
    Invocation first = Call();
    first.env.insert(first.env.end(), c.env.begin(), c.env.end());
    ASSERT_EQ(RunProgram(first).exit_code, 0);
    const std::string before = repo_.Git("git rev-parse HEAD");
    WriteFile(repo_.path() + "/.git/hooks/pre-commit", hook, 0755);
    repo_.Git("echo again >> a && git add a");
    Invocation again = first;
    again.args = c.args;
    Background run(again);
    ASSERT_TRUE(WaitForFile(mark_));
    kill(run.pid, SIGINT);
    const int status = run.Wait();
    const std::string shown = run.Output();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status << "\n" << shown;
    EXPECT_EQ(shown.find("] feat(core): slow hook"), std::string::npos) << shown;
    EXPECT_EQ(repo_.Git("git rev-parse HEAD"), before);
    EXPECT_EQ(repo_.Git("git diff --cached --name-only"), "a\n");  // still staged
    EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
    OutwaitTheHook();
    EXPECT_EQ(repo_.Git("git rev-parse HEAD"), before);
    unlink(mark_.c_str());
  }
}

// git has committed and runs its post-commit hook when the signal comes, and is ended by it: the
// commit is there, so the output says so and the status is 0, whichever signal it was.
TEST_F(SlowHook, ASignalAfterGitCommittedEndsTheRunWithTheCommitToldAndStatusZero) {
  repo_.Git("mv .git/hooks/pre-commit .git/hooks/post-commit");
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string before = repo_.Git("git rev-parse -q --verify HEAD || true");
    Background run(Call());
    ASSERT_TRUE(WaitForFile(mark_));
    kill(run.pid, sig);
    const int status = run.Wait();
    const std::string shown = run.Output();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << shown;
    const std::string id = repo_.Git("git log -1 --format=%h");
    EXPECT_NE(repo_.Git("git rev-parse HEAD"), before);
    EXPECT_EQ(repo_.Git("git log -1 --format=%s"), "feat(core): slow hook\n");
    EXPECT_TRUE(shown.ends_with("[" + id.substr(0, id.size() - 1) + "] feat(core): slow hook\n"))
        << shown;
    EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
    OutwaitTheHook();
    unlink(mark_.c_str());
    repo_.Git("echo more >> a && git add a");
  }
}

// Whatever the program inherited, git starts with every signal at its default action and none
// blocked, the C library's internal signals (32 and 33) included.
// From the last answer to git's start (the message laid out, the file made and written, git
// looked for along a long PATH) and while git runs, a signal at any moment leaves no file behind,
// and a run that ends by it committed nothing. Four parts of 50 runs.
class SignalsAtEveryStep : public testing::TestWithParam<int> {};

TEST_P(SignalsAtEveryStep, LeaveNoFileAndNoCommitAfterSayingNone) {
  SKIP_UNDER_WRAPPER("fifty runs of the program take long there");
  // Once it has begun, this git commits whatever comes, as a real one does once its ref moved.
  FakeGit git(
      "trap '' INT TERM HUP\nfor last; do :; done\n"
      "test -s \"$last\" && touch \"$MARKS/committed-$RUN\"\n");
  TempDir tmp;
  TempDir marks;
  std::string path_list;
  for (int i = 0; i < 3000; ++i) {
    path_list += "/nonexistent/" + std::to_string(i) + ":";
  }
  path_list += git.path_list();
  const std::string answers = "1\nscope\nsubject\n" + std::string(4 << 20, 'b') + "\n\n\n";
  TempDir scratch;
  WriteFile(scratch / "input", answers);
  // How long a whole run takes, so the signals fall across all of it.
  const auto started = Clock::now();
  {
    Invocation call;
    call.stdin_path = scratch / "input";
    call.env = {
        {"TMPDIR", tmp.path()}, {"PATH", path_list}, {"MARKS", marks.path()}, {"RUN", "first"}};
    ASSERT_EQ(RunProgram(call).exit_code, 0);
  }
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  srand(17 + static_cast<unsigned>(GetParam()));
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
  for (int run = GetParam() * 50; run < GetParam() * 50 + 50; ++run) {
    const int sig = kSignals[run % 3];
    SCOPED_TRACE("run " + std::to_string(run) + ", " + strsignal(sig));
    Invocation call;
    call.input = answers;
    call.env = {{"TMPDIR", tmp.path()},
                {"PATH", path_list},
                {"MARKS", marks.path()},
                {"RUN", std::to_string(run)}};
    Background program(call);
    std::this_thread::sleep_for(std::chrono::microseconds(rand() % (span.count() + 1)));
    kill(program.pid, sig);
    const int status = program.Wait();
    const std::string shown = program.Output();
    SCOPED_TRACE("it printed: " + shown.substr(shown.size() > 300 ? shown.size() - 300 : 0));
    EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{});
    const bool committed =
        access((marks / ("committed-" + std::to_string(run))).c_str(), F_OK) == 0;
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), sig);
      EXPECT_FALSE(committed);
    } else {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && committed) << status;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parts, SignalsAtEveryStep, testing::Range(0, 4));

// Real git with a pre-commit and a post-commit hook, and a signal at a random moment of the whole
// run: whether the run ends by the signal or with status 0, its status agrees with whether the
// commit landed, and no file is left. Four parts of 50 runs, each reproducible from its number.
class SignalsWithRealGit : public testing::TestWithParam<int> {};

TEST_P(SignalsWithRealGit, StatusAgreesWithTheRepository) {
  SKIP_UNDER_WRAPPER("fifty runs of the program take long there");
  Repo repo;
  TempDir tmp;
  repo.Git(
      "mkdir -p .git/hooks && printf '#!/bin/sh\nsleep 0.05\n' > .git/hooks/pre-commit && "
      "cp .git/hooks/pre-commit .git/hooks/post-commit && chmod +x .git/hooks/*-commit");
  auto call = [&](int run) {
    Invocation invocation;
    invocation.input = "1\ncore\nrun " + std::to_string(run) + "\n\n\n\n";
    invocation.cwd = repo.path();
    invocation.env = {{"TMPDIR", tmp.path()}};
    return invocation;
  };
  // How long a whole run takes, so the signals fall across all of it.
  const auto started = Clock::now();
  ASSERT_EQ(RunProgram(call(-1)).exit_code, 0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started);
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGALRM, SIGUSR1};
  int disagreeing = 0;
  for (int run = GetParam() * 50; run < GetParam() * 50 + 50; ++run) {
    const int sig = kSignals[random() % std::size(kSignals)];
    SCOPED_TRACE("run " + std::to_string(run) + ", " + strsignal(sig));
    // Now and then, on a loaded machine, a git ended by a signal leaves a lock behind (the index's,
    // or HEAD's): git creates a lock file a moment before its own handler would remove it. The run
    // before has ended, and with it every git of its own; a lock left would make the next commit
    // fail, so it goes, and is said.
    const std::string left = repo.Git("find .git -name '*.lock' -print -delete");
    if (!left.empty()) {
      std::printf("run %d: a git ended by a signal left %s", run, left.c_str());
    }
    repo.Git("echo " + std::to_string(run) + " >> hello.txt && git add hello.txt");
    Background program(call(run));
    std::this_thread::sleep_for(
        std::chrono::microseconds(random() % static_cast<unsigned>(span.count() + 1)));
    kill(program.pid, sig);
    const int status = program.Wait();
    const bool landed =
        repo.Git("git log -1 --format=%s") == "feat(core): run " + std::to_string(run) + "\n";
    const bool said_committed = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    const bool said_none = WIFSIGNALED(status) && WTERMSIG(status) == sig;
    EXPECT_TRUE(said_committed || said_none) << status << ": " << program.Output();
    if (said_committed != landed) {
      ++disagreeing;
    }
    EXPECT_EQ(said_committed, landed) << status;
    EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{});
  }
  EXPECT_EQ(disagreeing, 0);
}

INSTANTIATE_TEST_SUITE_P(Parts, SignalsWithRealGit, testing::Range(0, 4));

// Whatever signal ends the program while it edits an answer, the terminal is left as it found it,
// so a shell that does not restore modes (sh, running it in its own group) is not left raw.
TEST(SignalsWhileEditing, EachGivesTheTerminalItsModesBackBeforeItEnds) {
  FakeGit git(FakeGit::kKeepMessage);
  TempDir dir;
  for (int sig : {SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGTERM, SIGRTMIN + 1}) {
    SCOPED_TRACE(strsignal(sig));
    const std::string before = dir / "before";
    const std::string after = dir / "after";
    unlink(after.c_str());
    std::string script = "stty -g > " + before + "; " + TIJIAO_BINARY;
    script += "; echo ended $?; stty -g > " + after + "; sleep 600";
    Tmux tmux("env -i TERM=screen LANG=C.UTF-8 PATH=" + git.path_list() + ":/usr/bin:/bin sh -c " +
                  Quoted(script),
              80, 24, "(必填):");
    tmux.Keys("1 Enter");
    tmux.Type("half");
    ASSERT_TRUE(tmux.WaitFor("half"));
    const std::vector<pid_t> pids = tmux.Processes(std::string("^") + TIJIAO_BINARY);
    ASSERT_EQ(pids.size(), 1u);
    kill(pids[0], sig);
    ASSERT_TRUE(tmux.WaitFor("ended " + std::to_string(128 + sig)));
    ASSERT_TRUE(Eventually([&] { return !ReadFile(after).empty(); }));
    EXPECT_EQ(ReadFile(after), ReadFile(before));
  }
}

TEST(GitStart, HasNoIgnoredOrBlockedSignals) {
  // Read with builtins alone: the shell blocks every signal around a fork of its own, so a
  // command run to read its status could see that mask instead of the one it started with.
  FakeGit git(
      "while read -r name value; do case $name in SigBlk:|SigIgn:) printf '%s\\t%s\\n' "
      "\"$name\" \"$value\";; esac; done < /proc/$$/status\n");
  Invocation call;
  call.input = kAnswers;
  call.env = {{"PATH", git.path_list()}};
  call.ignored_signals = {SIGINT, SIGUSR1, SIGPIPE, SIGCHLD};  // ignored SIGCHLD: no wait
  call.blocked_signals = {SIGTERM, SIGUSR2};
  const RunResult r = RunProgram(call);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.ends_with("SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n")) << r.out;
}

TEST(GitStart, GetsTheTerminalAsGpgTtyWhenTheUserSetNone) {
  FakeGit git("echo \"GPG_TTY=${GPG_TTY-unset}\"\n");
  Invocation call;
  call.input = kAnswers;
  call.env = {{"PATH", git.path_list()}, {"GPG_TTY", std::nullopt}};
  {
    TerminalSession session(call);
    ASSERT_TRUE(session.WaitFor("选择或输入一个提交类型(必填): "));
    session.Type(kAnswers);
    EXPECT_TRUE(session.WaitFor("GPG_TTY=" + session.terminal() + "\r\n"));
    session.Finish();
  }
  call.env.back().second = "/dev/pts/chosen";
  {
    TerminalSession session(call);
    ASSERT_TRUE(session.WaitFor("选择或输入一个提交类型(必填): "));
    session.Type(kAnswers);
    EXPECT_TRUE(session.WaitFor("GPG_TTY=/dev/pts/chosen\r\n"));
    session.Finish();
  }
  // Without a terminal on standard input there is nothing to name.
  call.env.back().second = std::nullopt;
  EXPECT_TRUE(RunProgram(call).out.ends_with("GPG_TTY=unset\n"));
}

// The program at a dumb terminal with `git` on its PATH, past the six answers.
std::unique_ptr<TerminalSession> AnsweredAtATerminal(const FakeGit& git, Invocation* call) {
  call->input = kAnswers;
  call->env = {{"PATH", git.path_list()}, {"TERM", "dumb"}};
  auto session = std::make_unique<TerminalSession>(*call);
  EXPECT_TRUE(session->WaitFor("选择或输入一个提交类型(必填): "));
  session->Type(kAnswers);
  return session;
}

// At a terminal git's output shows as it comes, and ends up exactly as it would all at once. (The
// runs below use a dumb terminal, where the answers are read in the terminal's own line mode, so
// that the bytes compared are git's output and the dialogue's alone.)
TEST(LiveOutput, ShowsAsItComesAndEndsAsTrimmedAllAtOnce) {
  TempDir dir;
  const std::string go = dir / "go";
  // Leading white space, an ideographic space split between two writes, a pause until the test
  // has seen the first line, and trailing white space.
  FakeGit git(
      "printf ' \\n\\343\\200\\200first line\\343\\200'\nsleep 0.2\nprintf '\\200\\n'\n"
      "while [ ! -e '" +
      go +
      "' ]; do sleep 0.05; done\n"
      "printf 'second\\n\\343\\200\\200  \\n'\n");
  Invocation call;
  const auto session = AnsweredAtATerminal(git, &call);
  ASSERT_TRUE(session->WaitFor("first line"));
  EXPECT_TRUE(session->Running());
  WriteFile(go, "");
  EXPECT_EQ(WEXITSTATUS(session->Finish()), 0);
  const std::string at_terminal =
      session->screen().substr(session->screen().rfind("(选填): ") + 10);

  const RunResult piped = RunProgram(call);
  const std::string all_at_once = piped.out.substr(AnsweredDialogue().size());
  EXPECT_EQ(all_at_once, "first line\u3000\nsecond\n");
  EXPECT_EQ(at_terminal, "\r\nfirst line\u3000\r\nsecond\r\n");  // the terminal turns \n into \r\n
}

TEST(LiveOutput, AGitEndedByASignalLeavesWhatItShowedAndTheErrorOnItsOwnLine) {
  FakeGit git("printf 'partial  '\nkill -KILL $$\n");
  Invocation call;
  const auto session = AnsweredAtATerminal(git, &call);
  EXPECT_EQ(WEXITSTATUS(session->Finish()), 1);
  // What it showed, its trailing blanks too, as they came.
  EXPECT_TRUE(session->screen().ends_with("(选填): \r\npartial  \r\nsignal: killed\r\n"))
      << session->screen();
}

TEST(LiveOutput, AHooksFirstLineShowsBeforeGitEnds) {
  Repo repo;
  TempDir dir;
  const std::string go = dir / "go";
  repo.Git(
      "printf '#!/bin/sh\\necho checking the tree\\nwhile [ ! -e \"" + go +
      "\" ]; do sleep 0.05; done\\n' > .git/hooks/pre-commit && chmod +x .git/hooks/pre-commit");
  Invocation call;
  call.input = kAnswers;
  call.cwd = repo.path();
  TerminalSession session(call);
  ASSERT_TRUE(session.WaitFor("选择或输入一个提交类型(必填): "));
  session.Type(kAnswers);
  ASSERT_TRUE(session.WaitFor("checking the tree"));
  EXPECT_TRUE(session.Running());
  WriteFile(go, "");
  ASSERT_TRUE(session.WaitFor("[main (root-commit) "));
  EXPECT_EQ(WEXITSTATUS(session.Finish()), 0);
}

}  // namespace
