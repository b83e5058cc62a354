#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "stream.h"

namespace {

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
  void Close() {
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  // Hands the descriptor on: it is no longer closed here.
  int Release() { return std::exchange(fd_, -1); }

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

std::string EndText(const CapturedRun& run) {
  switch (run.end) {
    case CapturedRun::End::kExited:
      return run.code == 0 ? std::string() : "exit status " + std::to_string(run.code);
    case CapturedRun::End::kSignaled:
      return "signal: " + SignalName(run.code) + (run.core_dumped ? " (core dumped)" : "");
    case CapturedRun::End::kNotStarted:
      break;
  }
  return std::string();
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

namespace {

// The child's set-up: standard input on /dev/null, output and errors on the pipe's writing end,
// and every signal at its default action and none blocked, whatever this process inherited or
// set. Each call's result is checked: a set-up that silently failed would start git wrongly.
class SpawnSetup {
 public:
  SpawnSetup() = default;
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    if (actions_ready_) {
      posix_spawn_file_actions_destroy(&actions_);
    }
    if (attr_ready_) {
      posix_spawnattr_destroy(&attr_);
    }
  }

  /// Returns 0, or the error number of the first call that failed. Without `errors_too`,
  /// standard error goes to /dev/null. With `own_group`, the child leads a process group of its
  /// own, so that it and all it starts can be ended together.
  int Prepare(int output_fd, bool errors_too, bool own_group) {
    int rc = posix_spawn_file_actions_init(&actions_);
    actions_ready_ = rc == 0;
    if (rc == 0) {
      rc = posix_spawn_file_actions_addopen(&actions_, 0, "/dev/null", O_RDONLY, 0);
    }
    if (rc == 0) {
      rc = posix_spawn_file_actions_adddup2(&actions_, output_fd, 1);
    }
    if (rc == 0) {
      rc = errors_too ? posix_spawn_file_actions_adddup2(&actions_, output_fd, 2)
                      : posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
    }
    if (rc == 0) {
      rc = posix_spawnattr_init(&attr_);
      attr_ready_ = rc == 0;
    }
    // sigfillset would leave out the C library's two internal signals, which posix_spawn then
    // sets to ignored in the child; a set with every bit on resets them too.
    sigset_t every;
    memset(&every, 0xff, sizeof every);
    sigset_t none;
    sigemptyset(&none);
    if (rc == 0) {
      rc = posix_spawnattr_setsigdefault(&attr_, &every);
    }
    if (rc == 0) {
      rc = posix_spawnattr_setsigmask(&attr_, &none);
    }
    if (rc == 0 && own_group) {
      rc = posix_spawnattr_setpgroup(&attr_, 0);
    }
    if (rc == 0) {
      rc = posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK |
                                                (own_group ? POSIX_SPAWN_SETPGROUP : 0));
    }
    return rc;
  }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attr() const { return &attr_; }

 private:
  posix_spawn_file_actions_t actions_ = {};
  posix_spawnattr_t attr_ = {};
  bool actions_ready_ = false;
  bool attr_ready_ = false;
};

// Starts `program` with the set-up above, its output (and errors, with `errors_too`) on
// `output_fd`. posix_spawn, unlike posix_spawnp, never hands a file that is not a program to a
// shell.
bool Spawn(const std::string& program, const std::vector<std::string>& argv,
           const std::vector<std::string>& env, int output_fd, bool errors_too, pid_t* pid,
           Error* err, bool own_group = false) {
  SpawnSetup setup;
  int rc = setup.Prepare(output_fd, errors_too, own_group);
  if (rc == 0) {
    std::vector<char*> c_argv = CStrings(argv);
    std::vector<char*> c_env = CStrings(env);
    rc = posix_spawn(pid, program.c_str(), setup.actions(), setup.attr(), c_argv.data(),
                     c_env.data());
  }
  if (rc != 0) {
    *err = PosixError("fork/exec " + program, rc);
    return false;
  }
  return true;
}

}  // namespace

namespace {

// One read of `fd` into `chunk`, handed to `sink`; what read returned.
ssize_t ReadToSink(int fd, const OutputSink& sink, std::string* chunk) {
  ssize_t n;
  do {
    n = read(fd, chunk->data(), chunk->size());
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    sink(std::string_view(*chunk).substr(0, static_cast<size_t>(n)));
  }
  return n;
}

// A wait status as a run's end; waitpid without WUNTRACED reports only these two.
void TakeEnd(int status, CapturedRun* result) {
  if (WIFEXITED(status)) {
    result->end = CapturedRun::End::kExited;
    result->code = WEXITSTATUS(status);
  } else {
    result->end = CapturedRun::End::kSignaled;
    result->code = WTERMSIG(status);
    result->core_dumped = WCOREDUMP(status);
  }
}

}  // namespace

bool RunCaptured(const std::string& program, const std::vector<std::string>& argv,
                 const std::vector<std::string>& env, const OutputSink* sink, SignalScope& signals,
                 CapturedRun* result, Error* err, bool after_ending) {
  *result = CapturedRun{};
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
    *err = PosixError("pipe", errno);
    return false;
  }
  FdCloser read_end(pipe_fds[0]);
  FdCloser write_end(pipe_fds[1]);
  // An interrupt that came before git starts keeps it from starting at all.
  signals.LetIn();
  if (!after_ending && signals.first_ending() != 0) {
    return true;
  }
  pid_t pid = 0;
  if (!Spawn(program, argv, env, pipe_fds[1], /*errors_too=*/true, &pid, err)) {
    return false;
  }
  signals.Watch(pid);
  // Our copy of the writing end must go, or the read below would never see the end.
  write_end.Close();

  std::string& output = result->output;
  size_t filled = 0;
  bool widened = false;
  constexpr size_t kStep = size_t{64} << 10;  // what a pipe holds at first
  std::string chunk(sink != nullptr ? kStep : 0, '\0');
  bool pipe_open = true;
  bool ended = false;
  int status = 0;
  while (pipe_open || !ended) {
    if (!ended) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done < 0) {
        *err = PosixError("wait", errno);
        return false;
      }
      if (done == pid) {
        ended = true;
        signals.Watch(0);
      }
    }
    // After a caught signal, the child's own end is what counts: a process it started may hold
    // the pipe open long after.
    if (ended && (!pipe_open || (!after_ending && signals.first_ending() != 0))) {
      break;
    }
    // The signals are let through only while waiting here, so the child's end (SIGCHLD) or an
    // interrupt wakes this wait instead of slipping in before it.
    pollfd fd = {pipe_fds[0], POLLIN, 0};
    const int ready = ppoll(&fd, pipe_open ? 1 : 0, nullptr, signals.WaitMask());
    if (ready < 0) {
      if (errno == EINTR) {
        continue;
      }
      *err = PosixError("poll", errno);
      return false;
    }
    if (ready == 0 || fd.revents == 0) {
      continue;
    }
    const ssize_t n = sink != nullptr ? ReadToSink(pipe_fds[0], *sink, &chunk)
                                      : ReadInto(pipe_fds[0], &output, &filled, kStep, &widened);
    if (n <= 0) {
      pipe_open = false;
      read_end.Close();
    }
  }
  output.resize(filled);
  TakeEnd(status, result);
  return true;
}

bool BackgroundRun::Start(const std::string& program, const std::vector<std::string>& argv,
                          const std::vector<std::string>& env, std::unique_ptr<BackgroundRun>* run,
                          Error* err) {
  // Only our end is non-blocking: the program writes to an ordinary pipe, and waits while it is
  // full, as any program's output may.
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0 || fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK) != 0) {
    *err = PosixError("pipe", errno);
    return false;
  }
  FdCloser read_end(pipe_fds[0]);
  FdCloser write_end(pipe_fds[1]);
  pid_t pid = 0;
  if (!Spawn(program, argv, env, pipe_fds[1], /*errors_too=*/false, &pid, err,
             /*own_group=*/true)) {
    return false;
  }
  run->reset(new BackgroundRun(pid, read_end.Release()));
  return true;
}

BackgroundRun::~BackgroundRun() {
  if (fd_ >= 0) {
    close(fd_);
  }
  if (pid_ > 0) {
    End();
  }
}

bool BackgroundRun::Read(std::string* out, size_t limit) {
  if (fd_ >= 0 && fd_ == exit_fd_) {
    // Its output ended before it did; the descriptor says it has ended now, or the wait was cut.
    ReapIfEnded();
    return pid_ > 0;
  }
  while (fd_ >= 0) {
    const size_t room = limit > out->size() ? limit - out->size() : 0;
    char chunk[16384];
    const ssize_t n = room == 0 ? 0 : read(fd_, chunk, std::min(room, sizeof chunk));
    if (n > 0) {
      out->append(chunk, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      return true;  // more to come
    }
    close(fd_);  // its end, a failure, or the limit reached
    fd_ = -1;
    if (n == 0 && room > 0) {
      // The output ended: whether it succeeded is known at its end, which is waited for
      // beside the caller's work, as the output was, never by blocking.
      ReapIfEnded();
      if (pid_ > 0) {
        exit_fd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
        fd_ = exit_fd_;
      }
      if (pid_ > 0 && fd_ < 0) {
        // No pidfds (a kernel before 5.3, or valgrind): a program that closed its output is
        // almost always ending, so its end is looked for a little while, never waited for
        // without bound; one still running then is ended as failed.
        ReapWithin(kEndWithoutPidfd);
      }
      return fd_ >= 0;
    }
  }
  return false;
}

bool BackgroundRun::Succeeded() {
  if (pid_ > 0) {
    End();  // asked before it ended: it is not waited for
  }
  return status_ok_;
}

void BackgroundRun::ReapIfEnded() {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) {
    return;
  }
  status_ok_ = done == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  pid_ = 0;
  if (exit_fd_ >= 0) {
    close(exit_fd_);
    fd_ = exit_fd_ == fd_ ? -1 : fd_;
    exit_fd_ = -1;
  }
}

void BackgroundRun::ReapWithin(std::chrono::milliseconds limit) {
  const auto due = std::chrono::steady_clock::now() + limit;
  ReapIfEnded();
  while (pid_ > 0 && std::chrono::steady_clock::now() < due) {
    const timespec step = {0, 1'000'000L};
    nanosleep(&step, nullptr);
    ReapIfEnded();
  }
}

void BackgroundRun::End() {
  // Its whole group: what a git wrapper started goes too.
  kill(-pid_, SIGKILL);
  kill(pid_, SIGKILL);  // no-op for one that has ended; reaped either way
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ok_ = false;
  pid_ = 0;
  if (exit_fd_ >= 0) {
    close(exit_fd_);
    fd_ = exit_fd_ == fd_ ? -1 : fd_;
    exit_fd_ = -1;
  }
}
