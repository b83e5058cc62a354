#include "git.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "process.h"
#include "signals.h"
#include "text.h"

extern char** environ;

namespace {

constexpr int kCreateAttempts = 10000;
constexpr std::string_view kFilePrefix = "git_commit_";

}  // namespace

uint32_t RandomNumber() {
  uint32_t value = 0;
  // The kernel's source: names must not be guessable by other users of the directory.
  while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
  }
  return value;
}

MessageFile::~MessageFile() {
  close(fd_);
  unlink(path_.c_str());
}

bool MessageFile::Make(const std::string& dir, const PiecedText& text,
                       std::unique_ptr<MessageFile>* file, Error* err, uint32_t (*draw)()) {
  const std::string prefix = dir + (dir.ends_with('/') ? "" : "/") + std::string(kFilePrefix);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    std::string path = prefix + std::to_string(draw());
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      std::unique_ptr<MessageFile> made(new MessageFile(fd, std::move(path)));
      if (!WritePieces(fd, text, "write " + made->path(), err)) {
        return false;  // the file goes with `made`
      }
      *file = std::move(made);
      return true;
    }
    if (errno != EEXIST) {
      *err = PosixError("open " + path, errno);
      return false;
    }
  }
  *err = Error{"createtemp " + prefix + "*: file already exists"};
  return false;
}

namespace {

bool IsExecutable(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    return false;
  }
  if (faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0) {
    return true;
  }
  // Where the system will not answer for the effective user, an execute bit has to do.
  if (errno == ENOSYS || errno == EPERM) {
    return (st.st_mode & 0111) != 0;
  }
  return false;
}

// An empty list has no entries; otherwise every ":" separates two, which may be empty.
std::vector<std::string_view> SplitPathList(std::string_view list) {
  std::vector<std::string_view> entries;
  if (list.empty()) {
    return entries;
  }
  size_t pos = 0;
  for (;;) {
    const size_t colon = list.find(':', pos);
    if (colon == std::string_view::npos) {
      entries.push_back(list.substr(pos));
      return entries;
    }
    entries.push_back(list.substr(pos, colon - pos));
    pos = colon + 1;
  }
}

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    env.emplace_back(*entry);
  }
  return env;
}

}  // namespace

std::vector<std::string> GitArguments(bool amend, bool sign, const std::string& path) {
  std::vector<std::string> args = {"commit"};
  if (amend) {
    args.emplace_back("--amend");
  }
  if (sign) {
    args.emplace_back("-S");
  }
  args.emplace_back("-F");
  args.push_back(path);
  return args;
}

std::vector<std::string> GitEnvironment(const std::vector<std::string>& env, const char* terminal) {
  std::vector<std::string> out = DedupEnvironment(env);
  const bool has_gpg_tty = std::any_of(out.begin(), out.end(), [](const std::string& entry) {
    return entry.starts_with("GPG_TTY=");
  });
  if (!has_gpg_tty && terminal != nullptr) {
    out.push_back(std::string("GPG_TTY=") + terminal);
  }
  return out;
}

std::string MessageDirectory(const char* tmpdir) {
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

bool FindProgram(std::string_view path_list, std::string_view name, std::string* found,
                 Error* err) {
  const std::string quoted = "exec: \"" + std::string(name) + "\": ";
  for (std::string_view entry : SplitPathList(path_list)) {
    std::string candidate =
        (entry.empty() ? std::string(".") : std::string(entry)) + "/" + std::string(name);
    if (!IsExecutable(candidate)) {
      continue;
    }
    // Running a program that happens to lie in the working directory is how an untrusted
    // checkout gets its code run; refuse it.
    if (candidate[0] != '/') {
      *err = Error{quoted + "cannot run executable found relative to current directory"};
      return false;
    }
    *found = std::move(candidate);
    return true;
  }
  *err = Error{quoted + "executable file not found in $PATH"};
  return false;
}

bool GitCommit(const PiecedText& message, bool amend, bool sign, Error* err) {
  // Ending signals are caught from before the file exists until it is gone (the scope is made
  // first, so it ends last): whenever one comes, the file is removed before the program ends by
  // it. From here on a reader that goes away cannot end the program before that cleanup either.
  SignalScope signals({SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}, /*keep_ignored=*/false);
  signal(SIGPIPE, SIG_IGN);
  auto interrupted = [&] {
    signals.LetIn();
    err->signal = signals.first_ending();
    return false;
  };
  std::unique_ptr<MessageFile> file;
  if (!MessageFile::Make(MessageDirectory(getenv("TMPDIR")), message, &file, err)) {
    return interrupted();
  }
  // git is named "git" in its argument vector wherever the search found it.
  std::vector<std::string> argv = {"git"};
  for (std::string& arg : GitArguments(amend, sign, file->path())) {
    argv.push_back(std::move(arg));
  }
  const char* path_list = getenv("PATH");
  std::string git;
  CapturedRun run;
  // At a terminal, a hook's progress or question shows while git runs.
  const bool live = isatty(1) == 1;
  StreamTrimmer trimmer;
  const OutputSink show = [&trimmer](std::string_view chunk) { WriteOut(trimmer.Feed(chunk)); };
  if (!FindProgram(path_list != nullptr ? path_list : "", "git", &git, err) ||
      !RunCaptured(git, argv, GitEnvironment(Environment(), isatty(0) == 1 ? ttyname(0) : nullptr),
                   live ? &show : nullptr, signals, &run, err) ||
      run.end == CapturedRun::End::kNotStarted) {
    return interrupted();
  }
  // A git that ran to its end and said no has told the user why; only other ends are errors.
  if (run.end == CapturedRun::End::kSignaled) {
    if (trimmer.shown()) {
      WriteOut("\n");  // the error line then stands on a line of its own
    }
    *err = Error{EndText(run)};
    return interrupted();
  }
  WriteOut(live ? trimmer.Finish() : TrimSpace(run.output));
  WriteOut("\n");
  if (!run.succeeded()) {
    return interrupted();
  }
  // Committed: whatever signal came meanwhile, the run ends by saying so.
  signals.IgnoreEndingSignalsAfter();
  return true;
}
