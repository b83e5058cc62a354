// Helpers for tests that run the real program: temporary directories, files, a stand-in git, and
// a run of the binary with chosen arguments, input and environment.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/// A fresh directory, removed with everything in it at the end of the scope: under
/// $TIJIAO_TEST_ROOT (the build tree's, set by ctest) when it is set, under /tmp otherwise.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content, int mode = 0644);
/// The names in `dir`, sorted, without "." and "..".
std::vector<std::string> ListDir(const std::string& dir);
/// Runs `command` with /bin/sh and returns its standard output; fails the test on a non-zero end.
std::string Sh(const std::string& command);

/// What a run of the program should get.
struct Invocation {
  std::vector<std::string> args;     // after the program name
  std::string program;               // default: the built program
  std::optional<std::string> argv0;  // default: the program's path
  bool empty_argv = false;           // no argument vector at all
  std::string input;                 // standard input, from a file
  std::string stdin_path;            // standard input from this path instead
  std::vector<int> closed;           // descriptors among 0, 1, 2 to start with closed
  std::vector<std::pair<std::string, std::optional<std::string>>> env;  // set, or unset
  std::string cwd;                                                      // default: the test's
  long file_size_limit = -1;         // RLIMIT_FSIZE, as `ulimit -f` sets it (SIGXFSZ as it was)
  long address_space_limit = -1;     // RLIMIT_AS
  std::vector<int> ignored_signals;  // set to ignored before the program starts
  std::vector<int> blocked_signals;  // blocked when the program starts
};

/// What the program did. A descriptor that was closed captures nothing.
struct RunResult {
  std::string out;
  std::string err;
  int exit_code = -1;  // -1 when a signal ended it
  int signal = 0;
};

RunResult RunProgram(const Invocation& call);

/// Turns the calling (child) process into the program as `call` asks, once its standard
/// descriptors are in place: signals, closed descriptors, directory, environment, limits.
[[noreturn]] void ExecProgram(const Invocation& call);

/// The program on a pseudo-terminal of its own, as its controlling terminal, with the terminal's
/// other end held by the test: what a person would type and the bytes the terminal would show.
class TerminalSession {
 public:
  /// The terminal is `columns` by `rows` where they are given.
  explicit TerminalSession(const Invocation& call, int columns = 0, int rows = 0);
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession();

  /// Reads what the program shows until `text` appears after what earlier waits found; false when
  /// it has not appeared within `seconds`.
  bool WaitFor(const std::string& text, int seconds = 5);
  void Type(const std::string& keys);
  /// True while the program has not ended.
  bool Running();
  /// Reads the rest of the output and returns the wait status once the program has ended.
  int Finish();
  /// All that the program has shown so far.
  const std::string& screen() const { return screen_; }
  /// The terminal's device path, and the test's end of it.
  const std::string& terminal() const { return terminal_; }
  int master() const { return master_; }
  pid_t pid() const { return pid_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  std::string terminal_;
  std::string screen_;
  size_t seen_ = 0;
};

/// True when the runs go through a wrapper such as valgrind (TIJIAO_TEST_WRAPPER).
bool UnderWrapper();

/// The wrapper's program name ("valgrind"), or nothing.
std::string WrapperName();

/// Skips the test when the runs go through a wrapper, saying why.
#define SKIP_UNDER_WRAPPER(why)                                     \
  if (UnderWrapper()) {                                             \
    GTEST_SKIP() << "not under " << WrapperName() << ": " << (why); \
  }

/// A directory holding an executable "git" script, for the runs where real git cannot be made to
/// do what the test needs. `body` is the script after "#!/bin/sh".
class FakeGit {
 public:
  /// A script body that keeps the message file git is given (its last argument) as "message".
  static constexpr const char* kKeepMessage =
      "for last; do :; done\ncp \"$last\" \"$(dirname \"$0\")/message\"\n";

  explicit FakeGit(const std::string& body);
  /// PATH with only the stand-in on it.
  std::string path_list() const { return dir_.path(); }
  std::string dir() const { return dir_.path(); }
  /// The message kept by kKeepMessage, or nothing.
  std::string message() const;

 private:
  TempDir dir_;
};

/// A git repository with one staged file, and the environment that makes git reproducible.
class Repo {
 public:
  Repo();
  const std::string& path() const { return dir_.path(); }
  /// Runs a shell command inside the repository and returns its output.
  std::string Git(const std::string& command) const;

 private:
  TempDir dir_;
};

/// The dialogue's fixed output for six accepted answers, without git's output.
std::string TypeList();
std::string AnsweredDialogue();

/// `s` quoted for /bin/sh.
std::string Quoted(const std::string& s);

/// True once `done` holds, looked at from every 10 ms to every 100 ms for up to `seconds`: how a
/// test waits for a state (a file, a process's end) on a loaded machine, instead of sleeping a
/// fixed time.
bool Eventually(const std::function<bool()>& done, int seconds = 30);

/// A tmux server of its own, with one window running `command` that has shown `ready`: a real
/// terminal emulator, so a test sees what a person would.
class Tmux {
 public:
  Tmux(const std::string& command, int columns, int rows, const std::string& ready);
  Tmux(const Tmux&) = delete;
  Tmux& operator=(const Tmux&) = delete;
  ~Tmux();

  /// Runs a tmux command on this server and returns its output.
  std::string Run(const std::string& args) const;
  /// Sends text as typed, character by character.
  void Type(const std::string& text) const;
  /// Sends named keys (Enter, BSpace, Left, C-u, ...).
  void Keys(const std::string& keys) const;
  /// Pastes `text` as a terminal does, bracketed when the program asked for it.
  void Paste(const std::string& text) const;
  /// Writes `bytes` to the program as they are, as a terminal would send them.
  void Send(const std::string& bytes) const;
  /// The visible screen, each row without its trailing blanks (the space after a prompt included).
  std::string Screen() const;
  /// Where tmux has the cursor: its column and row on the screen, from 0.
  struct Cell {
    int x = -1;
    int y = -1;
  };
  Cell Cursor() const;
  /// Waits until the screen shows `text`; on failure, says what the screen showed.
  testing::AssertionResult WaitFor(const std::string& text) const;
  /// Waits until the screen holds `line` as a whole row.
  testing::AssertionResult WaitForRow(const std::string& line) const {
    return WaitFor("\n" + line + "\n");
  }
  /// Waits until `check` holds for the screen; on failure, says what it showed.
  testing::AssertionResult WaitForScreen(const std::function<bool(const std::string&)>& check,
                                         const std::string& what) const;
  /// The process ids in the window's session whose command line holds `pattern`.
  std::vector<pid_t> Processes(const std::string& pattern) const;

 private:
  TempDir dir_;
};

/// The program as a shell command: the built binary, under the wrapper (valgrind) where the runs
/// go through one.
std::string ProgramCommand();
/// For `env -i`: a git identity, and none of the user's git configuration.
inline constexpr char kGitIdentity[] =
    "GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null GIT_AUTHOR_NAME=A"
    " GIT_AUTHOR_EMAIL=a@example.org GIT_COMMITTER_NAME=A GIT_COMMITTER_EMAIL=a@example.org";

/// The shell command that runs the program in a tmux window as a person would, in `dir` (git
/// looks no further up), with nothing of the test's environment but a git identity, `path` and
/// `tmpdir`, and `args`; then it prints "status=N" and keeps the window.
std::string ProgramInTmux(const std::string& dir, const std::string& path,
                          const std::string& tmpdir, const std::string& args = "");

/// A person's pause between keys, longer than the editor's burst gap: the input timing a test
/// means, not a wait for a state.
void PauseAsAPersonWould(int milliseconds = 300);
