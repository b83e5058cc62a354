#include "git.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "head.h"
#include "history.h"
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

std::vector<std::string> HeadCommitArguments() {
  return {"--no-pager",
          "log",
          "-1",
          "--no-show-signature",
          "--encoding=UTF-8",
          "--format=%H%x00%ct%x00%h%x00%B"};
}

bool ParseHeadCommit(std::string_view output, HeadCommit* head) {
  const size_t id_end = output.find('\0');
  if (id_end == std::string_view::npos || id_end == 0) {
    return false;
  }
  head->id = std::string(output.substr(0, id_end));
  output.remove_prefix(id_end + 1);
  const size_t first = output.find('\0');
  const size_t second = first == std::string_view::npos ? first : output.find('\0', first + 1);
  if (second == std::string_view::npos || first == 0 || second == first + 1) {
    return false;
  }
  const std::string time(output.substr(0, first));
  char* end = nullptr;
  head->time = std::strtoll(time.c_str(), &end, 10);
  if (*end != '\0') {
    return false;
  }
  head->short_id = std::string(output.substr(first + 1, second - first - 1));
  head->message = std::string(output.substr(second + 1));
  return true;
}

namespace {

// The lines of `text` that a clean-up keeps, each without its trailing white space.
std::vector<std::string_view> KeptLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r' ||
                             line.back() == '\v' || line.back() == '\f')) {
      line.remove_suffix(1);
    }
    if (!line.empty() && line.front() != '#') {
      lines.push_back(line);
    }
  }
  return lines;
}

}  // namespace

bool SameMessage(std::string_view committed, std::string_view written) {
  return KeptLines(committed) == KeptLines(written);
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

bool StartHistoryRun(std::unique_ptr<BackgroundRun>* run) {
  const char* path_list = getenv("PATH");
  std::string git;
  Error err;
  if (!FindProgram(path_list != nullptr ? path_list : "", "git", &git, &err)) {
    return false;
  }
  std::vector<std::string> argv = {"git"};
  for (std::string& arg : HistoryArguments()) {
    argv.push_back(std::move(arg));
  }
  return BackgroundRun::Start(git, argv, GitEnvironment(Environment(), nullptr), run, &err);
}

namespace {

// Whether HEAD is the commit this run asked for, asked of `git` once: HEAD moved away from
// `before` (or was replaced, amending) to a commit with this run's message. Where HEAD could not
// be read before, a commit with the message made since `since` has to do (a fixed
// GIT_COMMITTER_DATE makes the time say nothing). Its "[id] header" then. False too where git
// cannot tell.
bool CommitLanded(const std::string& git, const std::vector<std::string>& env,
                  const std::string& message, const std::optional<std::string>& before,
                  time_t since, SignalScope& signals, std::string* landed) {
  std::vector<std::string> argv = {"git"};
  for (std::string& arg : HeadCommitArguments()) {
    argv.push_back(std::move(arg));
  }
  CapturedRun run;
  Error ignored;
  HeadCommit head;
  if (!RunCaptured(git, argv, env, nullptr, signals, &run, &ignored, /*after_ending=*/true) ||
      !run.succeeded() || !ParseHeadCommit(run.output, &head)) {
    return false;
  }
  const char* fixed_date = getenv("GIT_COMMITTER_DATE");
  const bool moved = before ? head.id != *before
                            : (fixed_date != nullptr && *fixed_date != '\0') || head.time >= since;
  if (!moved || !SameMessage(head.message, message)) {
    return false;
  }
  *landed = "[" + head.short_id + "] " + message.substr(0, message.find('\n'));
  return true;
}

}  // namespace

namespace {

// How a commit run ended: each is told to the user in one place, Tell.
enum class CommitEnd {
  kCommitted,  // git committed and said so
  kLanded,     // git was ended early, but HEAD moved to this run's commit meanwhile
  kRefused,    // git ran to its end without committing: its own output says why
  kFailed,     // no file, no git, or a signal before git started: *err says why
  kSignaled,   // git ended by a signal before it committed
};

// git's output at a terminal, shown as it comes; the last of it is kept to look for git's summary.
class LiveOutput {
 public:
  OutputSink Sink() {
    return [this](std::string_view chunk) {
      WriteOut(trimmer_.Feed(chunk));
      tail_.append(chunk);
      constexpr size_t kTail = 4096;
      if (tail_.size() > kTail) {
        tail_.erase(0, tail_.size() - kTail);
      }
    };
  }
  StreamTrimmer& trimmer() { return trimmer_; }
  const std::string& tail() const { return tail_; }

 private:
  StreamTrimmer trimmer_{/*show_blanks=*/true};
  std::string tail_;
};

// The message file, made with a file-size limit taken as a failed write, not as a signal.
bool MakeMessageFile(const PiecedText& message, std::unique_ptr<MessageFile>* file, Error* err) {
  struct sigaction ignore = {};
  struct sigaction size_limit = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &size_limit);
  const bool made = MessageFile::Make(MessageDirectory(getenv("TMPDIR")), message, file, err);
  sigaction(SIGXFSZ, &size_limit, nullptr);
  return made;
}

// What HEAD is before git runs, from the repository's files: no git run for it.
std::optional<std::string> HeadNow() {
  std::optional<std::string> head;
  if (char* cwd = getcwd(nullptr, 0); cwd != nullptr) {
    head = ReadHead(cwd, getenv("GIT_DIR"), getenv("GIT_CEILING_DIRECTORIES"));
    free(cwd);
  }
  return head;
}

// What the user is told of `end`: git's output (trimmed, `live` as it came), the commit where
// git's summary is missing, or an error. Returns whether the run committed.
bool Tell(CommitEnd end, const CapturedRun& run, LiveOutput* live, const std::string& landed,
          Error* err) {
  if (end == CommitEnd::kFailed) {
    return false;
  }
  if (end == CommitEnd::kSignaled) {
    if (live != nullptr && live->trimmer().shown()) {
      WriteOut("\n");  // the error line then stands on a line of its own
    }
    *err = Error{EndText(run)};
    return false;
  }
  // Piped, the output is written from where it lies: it may be many megabytes.
  const std::string held = live != nullptr ? live->trimmer().Finish() : std::string();
  const std::string_view output = live != nullptr ? std::string_view(held) : TrimSpace(run.output);
  // git's words as far as they came; where it ended before its summary, the commit after them.
  if (end != CommitEnd::kLanded || !output.empty() ||
      (live != nullptr && live->trimmer().shown())) {
    WriteOut(output);
    WriteOut("\n");
  }
  if (end == CommitEnd::kLanded) {
    const std::string summary_end = landed.substr(landed.find(']'));
    if ((live != nullptr ? live->tail() : run.output).find(summary_end) == std::string::npos) {
      WriteOut(landed + "\n");
    }
  }
  return end != CommitEnd::kRefused;
}

}  // namespace

bool GitCommit(const PiecedText& message, bool amend, bool sign, Error* err) {
  // Every signal that would end the program is caught from before the file exists until it is
  // gone (the scope is made first, so it ends last): whenever one comes, it is passed on to git
  // and the file is removed before the program ends by it. From here on a reader that goes away
  // cannot end the program before that cleanup either.
  std::vector<int> caught = SignalsEndingByDefault();
  caught.push_back(SIGCHLD);
  SignalScope signals(caught, /*keep_ignored=*/true);
  signal(SIGPIPE, SIG_IGN);
  std::unique_ptr<MessageFile> file;
  std::string git;
  CapturedRun run;
  std::optional<LiveOutput> live;
  if (isatty(1) == 1) {
    live.emplace();  // a hook's progress or question shows while git runs
  }
  const OutputSink show = live ? live->Sink() : OutputSink();
  const std::vector<std::string> env =
      GitEnvironment(Environment(), isatty(0) == 1 ? ttyname(0) : nullptr);
  const char* path_list = getenv("PATH");
  const time_t started = time(nullptr);
  std::optional<std::string> before;
  CommitEnd end = CommitEnd::kFailed;
  std::string landed;
  if (MakeMessageFile(message, &file, err) &&
      FindProgram(path_list != nullptr ? path_list : "", "git", &git, err)) {
    // git is named "git" in its argument vector wherever the search found it.
    std::vector<std::string> argv = {"git"};
    for (std::string& arg : GitArguments(amend, sign, file->path())) {
      argv.push_back(std::move(arg));
    }
    before = HeadNow();
    if (RunCaptured(git, argv, env, live ? &show : nullptr, signals, &run, err) &&
        run.end != CapturedRun::End::kNotStarted) {
      // git ended by a signal, or without committing while the program is being ended by one:
      // it may have committed before its end all the same (a post-commit hook was running), and
      // a status saying otherwise would have the user commit twice. HEAD tells.
      const bool doubtful = run.end == CapturedRun::End::kSignaled ||
                            (!run.succeeded() && signals.first_ending() != 0);
      if (run.succeeded()) {
        end = CommitEnd::kCommitted;
      } else if (doubtful &&
                 CommitLanded(git, env, message.Joined(), before, started, signals, &landed)) {
        end = CommitEnd::kLanded;
      } else {
        end = run.end == CapturedRun::End::kSignaled ? CommitEnd::kSignaled : CommitEnd::kRefused;
      }
    }
  }
  if (!Tell(end, run, live ? &*live : nullptr, landed, err)) {
    signals.LetIn();
    err->signal = signals.first_ending();
    return false;
  }
  // Committed: whatever signal came meanwhile, the run ends by saying so.
  signals.IgnoreEndingSignalsAfter();
  return true;
}
