/*
 * Runs the program from outside in three ways: over pipes to its end, on a pseudo-terminal, and
 * inside tmux. For the first two the parent forks, the child connects descriptors 0 to 2, and
 * ExecProgram applies the Invocation and replaces the process; for tmux a shell command line is
 * built instead. All three put the command in TIJIAO_TEST_WRAPPER, if set, in front of the
 * program. Scratch directories, shell commands and polling with a deadline support them.
 */
#include "harness.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// git in the tests must not depend on the machine's configuration, nor on who runs them.
struct GitEnvironment {
  // Runs before main, since the object declared with the type is a global. The programs that the
  // tests start inherit these variables.
  GitEnvironment() {
    setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
    setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
    setenv("GIT_AUTHOR_NAME", "Test Author", 1);
    setenv("GIT_AUTHOR_EMAIL", "author@example.org", 1);
    setenv("GIT_COMMITTER_NAME", "Test Author", 1);
    setenv("GIT_COMMITTER_EMAIL", "author@example.org", 1);
    // A run that sets no TMPDIR of its own then sees none, whatever the caller's shell had.
    unsetenv("TMPDIR");
  }
} git_environment;

}  // namespace

// Where the tests' directories go: under the build tree when ctest says so (TIJIAO_TEST_ROOT), so
// that one a killed test left behind is swept away by the next run; /tmp otherwise. A root whose
// path would leave no room for a tmux socket's name in it is passed over.
std::string TempRoot() {
  const char* root = getenv("TIJIAO_TEST_ROOT");
  // At the limit of 60, "/tijiao-test-XXXXXX" adds 19 and "/socket" 7, which makes 86 bytes and
  // fits the 108 that Linux allows for a socket path.
  if (root == nullptr || *root == '\0' || strlen(root) > 60 || access(root, W_OK) != 0) {
    return "/tmp/tijiao-test-";
  }
  return std::string(root) + "/tijiao-test-";
}

TempDir::TempDir() {
  // mkdtemp writes the final name over the X's, so it needs a buffer that can be changed.
  std::string templ = TempRoot() + "XXXXXX";
  const char* made = mkdtemp(templ.data());
  if (made == nullptr) {
    ADD_FAILURE() << "mkdtemp failed: " << templ;
    // Lies outside TempRoot, so the destructor will not try to delete it.
    path_ = "/nonexistent";
    return;
  }
  path_ = made;
}

TempDir::~TempDir() {
  // A prefix test: nothing is deleted unless its path starts with TempRoot.
  if (path_.rfind(TempRoot(), 0) == 0) {
    // Permissions come first, because rm cannot empty a directory that a test left without write
    // or search permission.
    std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
    if (system(command.c_str()) != 0) {
      fprintf(stderr, "could not remove %s\n", path_.c_str());
    }
  }
}

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike to the caller.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::string& path, const std::string& content, int mode) {
  {
    // The inner block closes the stream, so the content is written out before the mode changes. A
    // script still open for writing could not be executed either.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
  }
  // Unlike the mode given at creation, chmod is not reduced by the umask, so tests get exactly the
  // mode they name.
  chmod(path.c_str(), static_cast<mode_t>(mode));
}

std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives an empty list, the same as an empty one.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") {
        names.push_back(name);
      }
    }
    closedir(d);
  }
  // readdir promises no order, and the callers compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

std::string Sh(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "popen failed: " << command;
    return "";
  }
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    out.append(buffer, n);
  }
  int status = pclose(pipe);
  // A non-zero exit status fails the test, which is why commands that are allowed to fail end in
  // "|| true".
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "failed: " << command;
  return out;
}

// Runs in the forked child and never returns: exit status 120 means that the working directory
// could not be entered, 127 that the program could not be started.
[[noreturn]] void ExecProgram(const Invocation& call) {
  const std::string binary = call.program.empty() ? TIJIAO_BINARY : call.program;
  for (int sig : call.ignored_signals) {
    // Ignored signals and the mask set below both survive exec, so the program starts with them.
    signal(sig, SIG_IGN);
  }
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int sig : call.blocked_signals) {
    sigaddset(&blocked, sig);
  }
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
  // Comes after the callers have set up descriptors 0 to 2, so a test can start the program with
  // one of those closed.
  for (int fd : call.closed) {
    close(fd);
  }
  if (!call.cwd.empty() && chdir(call.cwd.c_str()) != 0) {
    _exit(120);
  }
  for (const auto& [name, value] : call.env) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // A negative value means no limit, since 0 is a limit that the tests use.
  if (call.file_size_limit >= 0) {
    rlimit limit = {static_cast<rlim_t>(call.file_size_limit),
                    static_cast<rlim_t>(call.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (call.address_space_limit >= 0) {
    rlimit limit = {static_cast<rlim_t>(call.address_space_limit),
                    static_cast<rlim_t>(call.address_space_limit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  std::vector<std::string> args;
  // With empty_argv the program starts with no arguments at all, not even its own name.
  if (!call.empty_argv) {
    args.push_back(call.argv0.value_or(binary));
    args.insert(args.end(), call.args.begin(), call.args.end());
  }
  // Points into the strings of args, so args must not change from here on. The null pointer marks
  // the end for exec.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  // A wrapper such as valgrind, from the environment, runs the program under itself.
  if (UnderWrapper()) {
    // The wrapper is split at white space without regard to quotes, so none of its words can
    // contain a space.
    std::vector<std::string> words;
    std::istringstream split(getenv("TIJIAO_TEST_WRAPPER"));
    for (std::string word; split >> word;) {
      words.push_back(word);
    }
    words.push_back(binary);
    std::vector<char*> wrapped;
    wrapped.reserve(words.size() + argv.size());
    for (std::string& w : words) {
      wrapped.push_back(w.data());
    }
    // The wrapper gives the program its own name back, which an empty vector cannot keep.
    wrapped.insert(wrapped.end(), argv.begin() + (argv.size() > 1 ? 1 : 0), argv.end());
    execv(wrapped[0], wrapped.data());  // an absolute path: the run may have its own PATH
    _exit(127);
  }
  // Takes the path as it is and does not search PATH, so a test may empty PATH and still start the
  // program.
  execve(binary.c_str(), argv.data(), environ);
  _exit(127);
}

RunResult RunProgram(const Invocation& call) {
  // Input comes from a file, so nothing has to be fed to the program while its output is read. The
  // directory lives until the run is over.
  TempDir scratch;
  const std::string input_path = scratch / "input";
  WriteFile(input_path, call.input);
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  pid_t pid = fork();
  if (pid == 0) {
    const std::string& stdin_path = call.stdin_path.empty() ? input_path : call.stdin_path;
    int in = open(stdin_path.c_str(), O_RDONLY);
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // The copies at 0, 1 and 2 are enough. The originals would otherwise stay open in the program
    // and in whatever it starts.
    close(in);
    close(out_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[0]);
    close(err_pipe[1]);
    ExecProgram(call);
  }
  // While the parent held a write end, read would never report the end of the output and the loop
  // below would not finish.
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result;
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  // Both pipes are read as data comes. Reading one to its end first could hang: the program would
  // block on the other once it was full.
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (int i = 0; i < 2; ++i) {
      // Any event counts, not just POLLIN: a closed pipe may report a hang-up alone, and the read
      // then returns 0.
      if (fds[i].fd >= 0 && fds[i].revents != 0) {
        char buffer[65536];
        ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(n));
        } else {
          close(fds[i].fd);
          // poll skips negative descriptors, so the finished pipe stays in the array without
          // waking the loop.
          fds[i].fd = -1;
          --open_count;
        }
      }
    }
  }
  int status = 0;
  // Reached when both pipes are closed, so a child of the program that still holds one delays the
  // result.
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// "/usr/bin/valgrind -q" gives "valgrind". Without a slash rfind returns npos, and adding 1 wraps
// it to 0, which keeps the whole word.
std::string WrapperName() {
  if (!UnderWrapper()) {
    return "";
  }
  std::string first = getenv("TIJIAO_TEST_WRAPPER");
  first = first.substr(0, first.find(' '));
  return first.substr(first.rfind('/') + 1);
}

bool UnderWrapper() {
  const char* wrapper = getenv("TIJIAO_TEST_WRAPPER");
  return wrapper != nullptr && *wrapper != '\0';
}

FakeGit::FakeGit(const std::string& body) {
  // The program runs it with a PATH that holds only the stand-in; its tools live elsewhere.
  WriteFile(dir_ / "git", "#!/bin/sh\nPATH=/usr/bin:/bin\n" + body, 0755);
}

std::string FakeGit::message() const { return ReadFile(dir_ / "message"); }

// Stages a file but commits nothing, so a test's first commit is the root commit.
Repo::Repo() { Git("git init -q -b main . && echo hello > hello.txt && git add hello.txt"); }

// The cd happens in the shell that popen starts, so the test's own working directory does not
// move.
std::string Repo::Git(const std::string& command) const {
  return Sh("cd '" + path() + "' && " + command);
}

std::string TypeList() {
  return "[1] feat:\t新的功能\n"
         "[2] fix:\t修补错误\n"
         "[3] docs:\t文档修改\n"
         "[4] style:\t格式变化\n"
         "[5] refactor:\t重构代码\n"
         "[6] perf:\t性能提高\n"
         "[7] test:\t测试用例\n"
         "[8] chore:\t构建变动\n";
}

// What a run over pipes prints when all six questions are answered at the first try. The answers
// themselves do not appear, as no terminal echoes them.
std::string AnsweredDialogue() {
  return TypeList() +
         "选择或输入一个提交类型(必填): \n"
         "说明本次提交的影响范围(必填): \n"
         "对本次提交进行简短描述(必填): \n"
         "对本次提交进行完整描述(选填): \n"
         "如果当前代码版本与上一版本不兼容, 对变动、变动的理由及迁移的方法进行描述(选填): \n"
         "如果本次提交针对某个issue, 列出关闭的issues(选填): \n";
}

TerminalSession::TerminalSession(const Invocation& call, int columns, int rows) {
  // O_NOCTTY keeps this from becoming the controlling terminal of the test process.
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return;
  }
  terminal_ = ptsname(master_);
  // Set before the fork, so the program finds the right size at its first look.
  if (columns > 0 && rows > 0) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master_, TIOCSWINSZ, &size);
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Leaves the test's session, as a process can get a new controlling terminal only if it leads
    // a session without one.
    setsid();
    const int fd = open(terminal_.c_str(), O_RDWR);  // becomes the controlling terminal
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
    close(master_);
    ExecProgram(call);
  }
}

TerminalSession::~TerminalSession() {
  // WNOHANG returns 0 while the child still runs, and just then is it killed. The second wait
  // collects it so that no zombie stays behind.
  if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) {
    close(master_);
  }
}

// Looks from the end of the last match onwards, so waiting twice for one text needs it to be shown
// twice. The search runs over the raw output, escape sequences included.
bool TerminalSession::WaitFor(const std::string& text, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (screen_.find(text, seen_) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p = {master_, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
      return false;
    }
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    // On Linux the read fails once the program's side of the terminal is closed, which ends the
    // wait before its deadline.
    if (n <= 0) {
      return false;
    }
    screen_.append(buffer, static_cast<size_t>(n));
  }
  seen_ = screen_.find(text, seen_) + text.size();
  return true;
}

void TerminalSession::Type(const std::string& keys) {
  // write may accept part of the keys, so the rest is sent again from where it stopped.
  for (size_t done = 0; done < keys.size();) {
    const ssize_t n = write(master_, keys.data() + done, keys.size() - done);
    if (n <= 0) {
      ADD_FAILURE() << "could not type";
      return;
    }
    done += static_cast<size_t>(n);
  }
}

bool TerminalSession::Running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

int TerminalSession::Finish() {
  // Draining the terminal before waitpid matters: a program blocked on a full terminal buffer
  // would never exit.
  WaitFor("\x01never", 30);  // everything the program still shows, until the terminal closes
  int status = 0;
  waitpid(pid_, &status, 0);
  // Keeps the destructor and Running from waiting for a process that is already collected.
  pid_ = -1;
  return status;
}

// A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string Quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return out + "'";
}

bool Eventually(const std::function<bool()>& done, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  // Soon at first, since most states come at once; then more rarely, as a look at a terminal
  // costs a tmux run or two.
  int pause_ms = 10;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
    // The pauses run 10, 15, 22, 33, 49, 73 and then stay at 100 milliseconds.
    pause_ms = std::min(100, pause_ms * 3 / 2);
  }
  return true;
}

std::string ProgramCommand() {
  std::string program = TIJIAO_BINARY;
  if (UnderWrapper()) {
    program = std::string(getenv("TIJIAO_TEST_WRAPPER")) + " " + program;
  }
  return program;
}

// The status line shows the exit status on the screen, and the long sleep keeps the pane open for
// reading it. The paths go in unquoted, so they must hold no spaces or shell characters.
std::string ProgramInTmux(const std::string& dir, const std::string& path,
                          const std::string& tmpdir, const std::string& args) {
  // Git looks for a repository no further up than `dir`: the test's directories may lie inside
  // another one.
  return "cd " + dir + " && env -i HOME=" + dir + " GIT_CEILING_DIRECTORIES=" + dir +
         "/.. TERM=screen LANG=C.UTF-8 PATH=" + path + " TMPDIR=" + tmpdir + " " + kGitIdentity +
         " " + ProgramCommand() + " " + args + "; echo status=$?; sleep 600";
}

Tmux::Tmux(const std::string& command, int columns, int rows, const std::string& ready) {
  // tmux 3.3a's server now and then exits as an interactive program starts in a new session;
  // a session that never gets ready is started again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Run("new-session -d -s main -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
        " " + Quoted(command) + " 2>/dev/null || true");
    // Each attempt gets ten seconds for the ready text to appear; after the third the test fails.
    if (Eventually([&] { return Screen().find(ready) != std::string::npos; }, 10)) {
      return;
    }
    // Clears away the half-started session, so that the name main is free for the next attempt.
    Run("kill-server 2>/dev/null || true");
  }
  ADD_FAILURE() << "tmux did not start: " << command;
}

// The server runs detached and would outlive the test.
Tmux::~Tmux() { Run("kill-server 2>/dev/null || true"); }

std::string Tmux::Run(const std::string& args) const {
  // A socket of its own separates this server from any that the user runs.
  return Sh("tmux -u -S " + Quoted(dir_ / "socket") + " " + args);
}

// With -l the text is typed as it stands, so "Enter" is five letters and not the key. The "--"
// allows text that starts with a dash.
void Tmux::Type(const std::string& text) const { Run("send-keys -t main -l -- " + Quoted(text)); }

// Takes tmux key names, left unquoted so that one string can hold several.
void Tmux::Keys(const std::string& keys) const { Run("send-keys -t main " + keys); }

// Goes through a file, so the text needs no quoting. -p brackets the paste if the program asked
// for that, and -r keeps line feeds from becoming carriage returns.
void Tmux::Paste(const std::string& text) const {
  WriteFile(dir_ / "paste", text);
  Run("load-buffer " + Quoted(dir_ / "paste") + " && tmux -S " + Quoted(dir_ / "socket") +
      " paste-buffer -p -r -t main");
}

void Tmux::Send(const std::string& bytes) const {
  std::string hex;
  // As a signed char, a byte such as 0xe4 would be extended and printed as ffffffe4.
  for (unsigned char c : bytes) {
    char buffer[4];
    snprintf(buffer, sizeof buffer, "%02x ", c);
    hex += buffer;
  }
  Run("send-keys -t main -H " + hex);
}

// A failed capture gives an empty screen instead of a test failure, so the waiting functions
// simply look again.
std::string Tmux::Screen() const { return Run("capture-pane -p -t main 2>/dev/null || true"); }

Tmux::Cell Tmux::Cursor() const {
  Cell at;
  std::istringstream(Run("display -p -t main '#{cursor_x} #{cursor_y}'")) >> at.x >> at.y;
  return at;
}

testing::AssertionResult Tmux::WaitForScreen(const std::function<bool(const std::string&)>& check,
                                             const std::string& what) const {
  std::string screen;
  // The check also stores what it saw, so a failure message shows the last screen looked at.
  if (Eventually([&] { return check(screen = Screen()); })) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "the screen never showed " << what << "; it showed:\n"
                                     << screen;
}

testing::AssertionResult Tmux::WaitFor(const std::string& text) const {
  return WaitForScreen(
      [&](const std::string& screen) { return screen.find(text) != std::string::npos; },
      testing::PrintToString(text));
}

std::vector<pid_t> Tmux::Processes(const std::string& pattern) const {
  const std::string session = Run("display -p -t main '#{pane_pid}'");
  // Limits the search to the session of the pane's first process, so that other runs on the
  // machine do not match. atoi drops the line feed, and "|| true" covers pgrep's failure status
  // when nothing matches.
  std::istringstream found(Sh("pgrep -s " + std::to_string(std::atoi(session.c_str())) + " -f " +
                              Quoted(pattern) + " || true"));
  std::vector<pid_t> pids;
  for (pid_t pid; found >> pid;) {
    pids.push_back(pid);
  }
  return pids;
}

void PauseAsAPersonWould(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
