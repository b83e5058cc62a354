#include "process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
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
  return LowerFirst(name);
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
                 const std::vector<std::string>& env, CapturedRun* result, Error* err) {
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

  std::vector<char*> c_argv = CStrings(argv);
  std::vector<char*> c_env = CStrings(env);
  pid_t pid = 0;
  // posix_spawn, unlike posix_spawnp, never hands a file that is not a program to a shell.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, c_argv.data(), c_env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    *err = PosixError("fork/exec " + program, rc);
    return false;
  }
  // Our copy of the writing end must go, or the read below would never see the end.
  write_end.Close();

  // Read straight into the result: git's output may be many megabytes.
  std::string& output = result->output;
  output.clear();
  size_t filled = 0;
  bool widened = false;
  constexpr size_t kStep = size_t{64} << 10;  // what a pipe holds at first
  while (ReadInto(pipe_fds[0], &output, &filled, kStep, &widened) > 0) {
  }
  output.resize(filled);
  read_end.Close();

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      *err = PosixError("wait", errno);
      return false;
    }
  }
  result->wait_status = status;
  return true;
}
