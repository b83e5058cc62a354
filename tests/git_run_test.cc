// Commits made through the real binary: real git in temporary repositories for what git does, a
// stand-in git for what real git cannot be made to do.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "harness.h"

namespace {

// One line per question: type, scope and subject, then three empty lines for the optional body,
// breaking change and issues.
const std::string kAnswers = "feat\ncore\nfirst commit\n\n\n\n";
// The blank line after the subject stays even though no body or footer follows it.
const std::string kMessage = "feat(core): first commit\n\n";

// Each run gets a temporary directory of its own, so a message file left behind shows.
class GitRun : public testing::Test {
 protected:
  // Pairs in env come after TMPDIR and are applied in order, so a test can replace TMPDIR by
  // naming it again. A pair without a value unsets the variable.
  RunResult Commit(const std::string& input, std::vector<std::string> args = {},
                   std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
    Invocation call;
    call.args = std::move(args);
    call.input = input;
    call.cwd = repo_.path();
    call.env = {{"TMPDIR", tmp_.path()}};
    call.env.insert(call.env.end(), env.begin(), env.end());
    return RunProgram(call);
  }
  std::string LastMessage() const { return repo_.Git("git log -1 --format=%B"); }

  // Starts with hello.txt staged and no commit, so the first commit has something to take.
  Repo repo_;
  TempDir tmp_;
};

// The answer "2" picks fix by its number in the list, and "#12" comes out as "Closes fix #12". The
// empty fifth answer leaves no trace in the message.
TEST_F(GitRun, CommitsTheComposedMessage) {
  const RunResult r = Commit("2\nparser\nhandle empty input\nbody\n\n#12\n");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.starts_with(AnsweredDialogue())) << r.out;
  // git's summary line begins with the branch and a commit id that differs from run to run, so the
  // comparison starts at the closing bracket.
  EXPECT_TRUE(
      r.out.ends_with("] fix(parser): handle empty input\n"
                      " 1 file changed, 1 insertion(+)\n"
                      " create mode 100644 hello.txt\n"))
      << r.out;
  // git adds the final line feed that the footer lacks; the log adds one more.
  EXPECT_EQ(LastMessage(), "fix(parser): handle empty input\n\nbody\n\nCloses fix #12\n\n");
  EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
}

TEST_F(GitRun, AmendReplacesTheLastMessageWithoutANewCommit) {
  // This commit uses up the staged file, so the amend changes nothing but the message.
  repo_.Git("git commit -q -m 'wip'");
  const RunResult r = Commit("fix\ncore\nbetter words\n\n\n\n", {"-amend"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(LastMessage(), "fix(core): better words\n\n");
  // A second commit instead of a replaced one would make this 2.
  EXPECT_EQ(repo_.Git("git rev-list --count HEAD"), "1\n");
}

TEST_F(GitRun, SignsACommitThatGitCanVerify) {
  TempDir gnupg;
  // Used as a prefix to shell commands, so that gpg works in a throwaway key directory and leaves
  // the user's own keys alone.
  const std::string home = "GNUPGHOME='" + gnupg.path() + "' ";
  // The empty passphrase with loopback entry lets gpg make the key without asking anything.
  Sh(home +
     "gpg --batch --quiet --pinentry-mode loopback --passphrase '' "
     "--quick-gen-key 'Tijiao Test <signer@example.org>' ed25519 sign never 2>/dev/null");
  repo_.Git("git config user.signingkey signer@example.org");
  // The program passes this variable on to git, whose gpg then finds the key made above.
  const RunResult r = Commit(kAnswers, {"-S"}, {{"GNUPGHOME", gnupg.path()}});
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The verdict of verify-commit goes to stderr. "2>&1" must come before ">/dev/null": it points
  // stderr at the pipe first, and just the real stdout is dropped. The other way round, grep would
  // see nothing.
  EXPECT_EQ(repo_.Git(home + "git verify-commit HEAD 2>&1 >/dev/null | grep -c 'Good signature'"),
            "1\n");
  // The agent that gpg started stays in the background, so it is stopped while its directory still
  // exists.
  Sh(home + "gpgconf --kill gpg-agent");
}

TEST_F(GitRun, GitsRefusalIsPrintedAndTheExitStatusSaysNothingWasCommitted) {
  // Commits the staged file beforehand, which leaves git nothing to do and makes it refuse.
  repo_.Git("git commit -q -m 'all in'");
  const RunResult r = Commit(kAnswers);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.out.ends_with("(选填): \nOn branch main\nnothing to commit, working tree clean\n"))
      << r.out;
  EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
}

// A stand-in that records what git would see while it runs.
const char kRecordingGit[] = R"(d=$(dirname "$0")
printf '%s|' "$@" > "$d/args"
for last; do :; done
printf '%s' "$last" > "$d/path"
cat "$last" > "$d/message"
stat -c %a "$last" > "$d/mode"
in=$(readlink /proc/$$/fd/0) out=$(readlink /proc/$$/fd/1) err=$(readlink /proc/$$/fd/2)
echo "$in" > "$d/stdin"; echo "$out" > "$d/stdout"; echo "$err" > "$d/stderr"
ls -l /proc/$$/fd | grep -c git_commit_ > "$d/inherited"
echo committed
)";

class StandInRun : public testing::Test {
 protected:
  // A tmpdir without a value unsets TMPDIR, which differs from an empty one. An empty cwd leaves
  // the program in the test's own directory.
  RunResult Commit(const std::string& input, std::optional<std::string> tmpdir,
                   const std::string& cwd = "") {
    Invocation call;
    call.input = input;
    call.cwd = cwd;
    call.env = {{"PATH", git_.path_list()}, {"TMPDIR", tmpdir}};
    return RunProgram(call);
  }
  std::string Seen(const std::string& name) const { return ReadFile(git_.dir() + "/" + name); }

  FakeGit git_{kRecordingGit};
  TempDir tmp_;
};

// The third row picks docs by number and has an ideographic space inside its subject, which must
// come through unchanged.
TEST_F(StandInRun, GitReadsAPrivateFileHoldingExactlyTheMessage) {
  static const struct {
    std::string input;
    std::string message;
  } kCases[] = {
      {kAnswers, kMessage},
      {"feat\ncore\nfirst commit\n\n\n#7\n", kMessage + "Closes fix #7"},
      {"3\n文档\n改\u3000写\nx\ny\n\n", "docs(文档): 改\u3000写\n\nx\n\nBREAKING CHANGE: y\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.input);
    const RunResult r = Commit(c.input, tmp_.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.ends_with("(选填): \ncommitted\n")) << r.out;
    EXPECT_EQ(Seen("message"), c.message);
    EXPECT_EQ(Seen("mode"), "600\n");
    // The number may not have a leading zero: "git_commit_0" and "git_commit_70" match,
    // "git_commit_07" does not.
    EXPECT_TRUE(std::regex_match(Seen("path"), std::regex(tmp_.path() + "/git_commit_[1-9][0-9]*|" +
                                                          tmp_.path() + "/git_commit_0")))
        << Seen("path");
    // The script ends each argument with "|", so this also proves that there are exactly three.
    EXPECT_EQ(Seen("args"), "commit|-F|" + Seen("path") + "|");
    EXPECT_EQ(Seen("stdin"), "/dev/null\n");
    EXPECT_TRUE(Seen("stdout").starts_with("pipe:")) << Seen("stdout");
    // The name of a pipe holds its inode number, so equal names mean that both streams share one
    // pipe. That is what keeps git's lines in the order they were written.
    EXPECT_EQ(Seen("stdout"), Seen("stderr"));
    // Counts git's open descriptors that point at the message file; git is meant to open it by
    // name and inherit none.
    EXPECT_EQ(Seen("inherited"), "0\n");
    EXPECT_EQ(ListDir(tmp_.path()), std::vector<std::string>{});
  }
}

TEST_F(StandInRun, PlacesTheFileAsTmpdirSays) {
  // The program runs in here, so that the relative TMPDIR values resolve to a directory that the
  // test owns.
  const std::string relative_base = tmp_ / "cwd";
  mkdir(relative_base.c_str(), 0755);
  mkdir((relative_base + "/rel").c_str(), 0755);
  static const struct {
    std::optional<std::string> tmpdir;
    std::string prefix;
  } kCases[] = {
      {std::nullopt, "/tmp/git_commit_"}, {"", "/tmp/git_commit_"},
      {"/tmp/", "/tmp/git_commit_"},      {"rel", "rel/git_commit_"},
      {"rel/", "rel/git_commit_"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
    const RunResult r = Commit(kAnswers, c.tmpdir, relative_base);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(Seen("path").starts_with(c.prefix)) << Seen("path");
    EXPECT_EQ(Seen("message"), kMessage);
    // A relative path has to be looked up from the program's directory, an absolute one as it
    // stands. Both lookups are made for all rows, and neither may find a file.
    EXPECT_NE(access((relative_base + "/" + Seen("path")).c_str(), F_OK), 0);
    EXPECT_NE(access(Seen("path").c_str(), F_OK), 0);
  }
}

// Trimming covers Unicode spaces too: the octal bytes in the fourth row are U+3000 and U+00A0. One
// line feed ends the output even if git wrote nothing, and a byte that is not UTF-8 passes through
// unchanged.
TEST(GitOutput, IsPrintedTrimmedInTheOrderGitWroteIt) {
  static const struct {
    std::string script;
    std::string printed;
  } kCases[] = {
      {"true", "\n"},
      {"printf ' \\n\\t\\r\\n'", "\n"},
      {"printf '  a\\n\\n  b \\n\\n\\n'", "a\n\n  b\n"},
      {"printf '\\343\\200\\200x y\\302\\240'", "x y\n"},
      {"echo one; echo two >&2; echo three; echo four >&2", "one\ntwo\nthree\nfour\n"},
      {"printf '\\377 '", "\xff\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    FakeGit git(c.script + "\n");
    Invocation call;
    call.input = kAnswers;
    call.env = {{"PATH", git.path_list()}};
    const RunResult r = RunProgram(call);
    EXPECT_EQ(r.out, AnsweredDialogue() + c.printed);
    EXPECT_EQ(r.exit_code, 0);
  }
}

// Any failure of git becomes exit status 1, so the hook's 3 does not show. After a death by signal
// the signal's name takes the place of the output: "partial" is not printed.
TEST(GitOutcome, DecidesWhatIsPrintedAndTheExitStatus) {
  static const struct {
    std::string script;
    std::string printed;
    int exit_code;
  } kCases[] = {
      {"echo 'hook said no'; exit 3", "hook said no\n", 1},
      {"echo partial; kill -KILL $$", "signal: killed\n", 1},
      {"echo partial; kill -TERM $$", "signal: terminated\n", 1},
      {"echo done", "done\n", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    FakeGit git(c.script + "\n");
    TempDir tmp;
    Invocation call;
    call.input = kAnswers;
    call.env = {{"PATH", git.path_list()}, {"TMPDIR", tmp.path()}};
    const RunResult r = RunProgram(call);
    EXPECT_EQ(r.out, AnsweredDialogue() + c.printed);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{});
  }
}

TEST(GitFaults, ReportOneLineRunNoGitAndLeaveNoFile) {
  TempDir tmp;
  TempDir work;
  // Leaves a file named "ran" beside itself when started, so the directory listing at the end of
  // the loop shows whether git ran.
  FakeGit witness("touch \"$(dirname \"$0\")/ran\"\n");
  // The same trap in the working directory, for the row whose PATH begins with an empty entry.
  WriteFile(work / "git", "#!/bin/sh\ntouch \"$(dirname \"$0\")/ran\"\n", 0755);
  TempDir garbage;
  // The length is given because the text holds a zero byte, where a plain conversion would stop: 2
  // + 7 + 1 + 1 = 11 bytes.
  WriteFile(garbage / "git", std::string("\x7f\x01garbage\x00\xff", 11), 0755);
  static const std::string kTooLarge = "too-large";
  const struct {
    std::string name;
    std::vector<std::pair<std::string, std::optional<std::string>>> env;
    std::string error;  // a regular expression
  } kCases[] = {
      {"missing TMPDIR",
       {{"TMPDIR", tmp / "nope"}, {"PATH", witness.path_list()}},
       "open " + tmp / "nope" + "/git_commit_[0-9]+: no such file or directory"},
      {"empty PATH", {{"PATH", ""}}, R"(exec: "git": executable file not found in \$PATH)"},
      {"unset PATH",
       {{"PATH", std::nullopt}},
       R"(exec: "git": executable file not found in \$PATH)"},
      {"git only in the working directory",
       {{"PATH", ":" + witness.path_list()}},
       R"(exec: "git": cannot run executable found relative to current directory)"},
      {"garbage git",
       {{"PATH", garbage.path()}},
       "fork/exec " + garbage / "git" + ": exec format error"},
      {kTooLarge,
       {{"PATH", witness.path_list()}},
       "write " + tmp.path() + "/git_commit_[0-9]+: file too large"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Under valgrind: it cannot start without its own temporary directory, and its fork in place
    // of the shared-memory spawn loses the exec error, which then shows as exit status 127.
    if (UnderWrapper() && (c.name == "missing TMPDIR" || c.name == "garbage git")) {
      continue;
    }
    Invocation call;
    call.input = kAnswers;
    call.cwd = work.path();
    call.env = {{"TMPDIR", tmp.path()}};
    call.env.insert(call.env.end(), c.env.begin(), c.env.end());
    // Outside a wrapper no signal is ignored for the program. A write past the limit raises
    // SIGXFSZ, which kills by default, so the row also shows that the program survives it and
    // reports the error.
    if (c.name == kTooLarge) {
      // ulimit -f 0; under valgrind, which writes small files of its own into TMPDIR, a few
      // bytes with SIGXFSZ ignored.
      call.file_size_limit = UnderWrapper() ? 10 : 0;
      if (UnderWrapper()) {
        call.ignored_signals.push_back(SIGXFSZ);
      }
    }
    const RunResult r = RunProgram(call);
    // Stops the test here on a mismatch, since the substr below needs output at least as long as
    // the dialogue.
    ASSERT_TRUE(r.out.starts_with(AnsweredDialogue())) << r.out;
    const std::string line = r.out.substr(AnsweredDialogue().size());
    EXPECT_TRUE(std::regex_match(line, std::regex(c.error + "\n"))) << line;
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ListDir(tmp.path()), std::vector<std::string>{});
    EXPECT_EQ(ListDir(witness.dir()), std::vector<std::string>{"git"});
    EXPECT_EQ(ListDir(work.path()), std::vector<std::string>{"git"});
  }
}

}  // namespace
