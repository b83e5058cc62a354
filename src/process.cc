#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "stream.h"
#include "text.h"

namespace {

// System texts begin with a capital ("Permission denied"); ours are lower case throughout. A
// leading acronym ("RPC ...") keeps its capitals.
std::string LowerFirst(std::string text) {
  if (text.size() >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      !std::isupper(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

// "Hangup" and "Trace/breakpoint trap" begin with a plain word, lowered like the system's error
// texts; "I/O possible" and "CPU time limit exceeded" begin with acronyms, which keep their
// capitals.
std::string LowerPlainLeadingWord(std::string text) {
  size_t end = 0;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
    ++end;
  }
  if (end >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::all_of(text.begin() + 1, text.begin() + static_cast<ptrdiff_t>(end),
                  [](char c) { return std::islower(static_cast<unsigned char>(c)); })) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// The signal handler's whole state: the first signal caught, and the child to pass signals on to.
volatile sig_atomic_t caught_signal = 0;
volatile sig_atomic_t watched_pid = 0;

void PassOn(int sig) {
  const int saved_errno = errno;
  if (caught_signal == 0) {
    caught_signal = sig;
  }
  if (const pid_t pid = watched_pid; pid > 0) {
    kill(pid, sig);
  }
  errno = saved_errno;
}

sigset_t CaughtSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kCaughtSignals) {
    sigaddset(&set, sig);
  }
  return set;
}

std::vector<char*> CStrings(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (const std::string& s : strings) {
    out.push_back(const_cast<char*>(s.c_str()));
  }
  out.push_back(nullptr);
  return out;
}

// Closes a descriptor when it goes out of scope.
class FdCloser {
 public:
  explicit FdCloser(int fd) : fd_(fd) {}
  FdCloser(const FdCloser&) = delete;
  FdCloser& operator=(const FdCloser&) = delete;
  ~FdCloser() { Close(); }
  int fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};

}  // namespace

void EnsureStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // open() takes the lowest free number, which is this one.
      int opened = open("/dev/null", O_RDWR);
      if (opened != fd && opened >= 0) {
        close(opened);
      }
    }
  }
}

bool WritePieces(int fd, const PiecedText& text, int* reason) {
  // One system call for the whole text, however many pieces it has.
  std::vector<iovec> left;
  left.reserve(text.pieces.size());
  for (std::string_view piece : text.pieces) {
    if (!piece.empty()) {
      left.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
    }
  }
  size_t first = 0;
  while (first < left.size()) {
    const int count = static_cast<int>(std::min<size_t>(left.size() - first, IOV_MAX));
    const ssize_t n = writev(fd, &left[first], count);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      *reason = errno;
      return false;
    }
    if (n == 0) {
      *reason = 0;
      return false;
    }
    // Skip what was written: whole pieces, then the front of a partly written one.
    for (size_t done = static_cast<size_t>(n); done > 0;) {
      iovec& piece = left[first];
      const size_t step = std::min(done, piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + step;
      piece.iov_len -= step;
      done -= step;
      first += piece.iov_len == 0;
    }
  }
  return true;
}

void WriteAll(int fd, std::string_view data) {
  int ignored = 0;
  (void)WritePieces(fd, PiecedText{{data}}, &ignored);
}

std::string SystemReason(int err) { return LowerFirst(strerror(err)); }

std::string SignalName(int sig) {
  const char* name = sigdescr_np(sig);
  if (name == nullptr) {
    return "signal " + std::to_string(sig);
  }
  return LowerPlainLeadingWord(name);
}

InterruptCatcher::~InterruptCatcher() {
  if (!armed_) {
    return;
  }
  const sigset_t set = CaughtSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  watched_pid = 0;
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
    sigaction(kCaughtSignals[i], &old_actions_[i], nullptr);
  }
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

void InterruptCatcher::Arm() {
  const sigset_t set = CaughtSet();
  sigprocmask(SIG_BLOCK, &set, &old_mask_);
  caught_signal = 0;
  watched_pid = 0;
  struct sigaction action = {};
  action.sa_handler = PassOn;
  action.sa_mask = set;
  // No SA_RESTART: the wait for the child must wake up to look at what was caught.
  action.sa_flags = 0;
  for (size_t i = 0; i < std::size(kCaughtSignals); ++i) {
    sigaction(kCaughtSignals[i], &action, &old_actions_[i]);
  }
  signal(SIGPIPE, SIG_IGN);
  armed_ = true;
}

void InterruptCatcher::Watch(pid_t pid) {
  watched_pid = pid;
  // What came while the child was being started has waited, blocked; it reaches the child now.
  sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
}

void InterruptCatcher::Unwatch() { watched_pid = 0; }

int InterruptCatcher::caught() const { return armed_ ? caught_signal : 0; }

void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);  // only if the signal's default action did not end the program
}

Error PosixError(std::string_view context, int err) {
  return Error{std::string(context) + ": " + SystemReason(err)};
}

std::string WaitStatusText(int wait_status) {
  if (WIFEXITED(wait_status)) {
    int code = WEXITSTATUS(wait_status);
    return code == 0 ? std::string() : "exit status " + std::to_string(code);
  }
  if (WIFSIGNALED(wait_status)) {
    std::string text = "signal: " + SignalName(WTERMSIG(wait_status));
    if (WCOREDUMP(wait_status)) {
      text += " (core dumped)";
    }
    return text;
  }
  return "unknown wait status " + std::to_string(wait_status);
}

std::vector<std::string> DedupEnvironment(const std::vector<std::string>& env) {
  std::vector<std::string> out;
  std::unordered_set<std::string_view> seen;
  // Walk from the end so that the last entry of a name wins, then restore the order.
  for (auto it = env.rbegin(); it != env.rend(); ++it) {
    const std::string& entry = *it;
    if (entry.empty()) {
      continue;
    }
    // A name may itself begin with "=" (as some shells keep "=C:"); its end is the next one.
    size_t eq = entry.find('=', 1);
    std::string_view name = std::string_view(entry).substr(0, eq);
    if (seen.insert(name).second) {
      out.push_back(entry);
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

bool RunCaptured(const std::string& program, const std::vector<std::string>& argv,
                 const std::vector<std::string>& env, const OutputSink* sink,
                 InterruptCatcher* catcher, CapturedRun* result, Error* err) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    *err = PosixError("pipe", errno);
    return false;
  }
  FdCloser read_end(pipe_fds[0]);
  FdCloser write_end(pipe_fds[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  // The child starts clean, whatever this process inherited or set: every signal at its default
  // action and none blocked. sigfillset would leave out the C library's two internal signals,
  // which posix_spawn then sets to ignored in the child; a set with every bit on resets them too.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t every;
  std::memset(&every, 0xff, sizeof every);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &every);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<char*> c_argv = CStrings(argv);
  std::vector<char*> c_env = CStrings(env);
  if (catcher != nullptr) {
    catcher->Arm();
  }
  pid_t pid = 0;
  // posix_spawn, unlike posix_spawnp, never hands a file that is not a program to a shell.
  int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, c_argv.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    *err = PosixError("fork/exec " + program, rc);
    return false;
  }
  if (catcher != nullptr) {
    catcher->Watch(pid);
  }
  // Our copy of the writing end must go, or the read below would never see the end.
  write_end.Close();
  // The child's end is seen on a descriptor of its own, beside the pipe: after a caught signal
  // the wait must not depend on the pipe, which a process the child started may hold open.
  FdCloser pid_fd(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)));

  std::string& output = result->output;
  output.clear();
  size_t filled = 0;
  bool widened = false;
  constexpr size_t kStep = size_t{64} << 10;  // what a pipe holds at first
  std::string chunk(sink != nullptr ? kStep : 0, '\0');
  bool pipe_open = true;
  bool ended = false;
  int status = 0;
  auto reap = [&]() {
    if (catcher != nullptr) {
      catcher->Unwatch();  // before its number is freed for another process
    }
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        return false;
      }
    }
    ended = true;
    return true;
  };
  while (pipe_open || !ended) {
    if (ended && catcher != nullptr && catcher->caught() != 0) {
      break;
    }
    pollfd fds[2];
    nfds_t count = 0;
    if (pipe_open) {
      fds[count++] = {pipe_fds[0], POLLIN, 0};
    }
    if (!ended && pid_fd.fd() >= 0) {
      fds[count++] = {pid_fd.fd(), POLLIN, 0};
    }
    if (count == 0) {
      // The pipe is closed and the child's end cannot be watched: wait for it plainly.
      if (!reap()) {
        *err = PosixError("wait", errno);
        return false;
      }
      continue;
    }
    if (poll(fds, count, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      *err = PosixError("poll", errno);
      return false;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) {
        continue;
      }
      if (fds[i].fd == pipe_fds[0]) {
        ssize_t n;
        if (sink != nullptr) {
          do {
            n = read(pipe_fds[0], chunk.data(), chunk.size());
          } while (n < 0 && errno == EINTR);
          if (n > 0) {
            (*sink)(std::string_view(chunk).substr(0, static_cast<size_t>(n)));
          }
        } else {
          n = ReadInto(pipe_fds[0], &output, &filled, kStep, &widened);
        }
        if (n <= 0) {
          pipe_open = false;
          read_end.Close();
        }
      } else if (!reap()) {
        *err = PosixError("wait", errno);
        return false;
      }
    }
  }
  output.resize(filled);
  result->wait_status = status;
  return true;
}
