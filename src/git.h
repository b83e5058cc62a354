// The git runner: puts the message into a private temporary file, runs "git commit -F" on it,
// prints what git said and removes the file on every way out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "output.h"
#include "process.h"

/// Commits with `message` through git, amending the last commit and signing as asked, and returns
/// whether git committed. Prints git's output, trimmed, when git ran to its end, whatever its
/// status: as it comes when standard output is a terminal, all at once after git's end otherwise.
/// When git did not commit, `*err` says why, unless git's own output has (then it is left empty):
/// the file cannot be made, git cannot be found or started, or a signal ends it (git's output not
/// printed, or, at a terminal, what was shown ended by a line feed). An ending signal that came
/// meanwhile, passed on to git, is in err->signal: the program should end by it. Where git ended
/// by a signal, or without committing while an ending signal came, HEAD is asked (one more git
/// run) whether the commit landed before git's end all the same (HEAD moved to a commit with this
/// message: one that was there before is never taken): then git's output is printed, and
/// the new commit's "[id] header" where git's own summary is not in it, and the result is true.
[[nodiscard]] bool GitCommit(const PiecedText& message, bool amend, bool sign, Error* err);

/// The arguments after git's name that ask HEAD for its id, committer time, short id and message,
/// as ParseHeadCommit reads them; no pager, no signature check, UTF-8.
std::vector<std::string> HeadCommitArguments();

/// HEAD, as that run tells it.
struct HeadCommit {
  std::string id;      // the full commit id
  long long time = 0;  // committer time, seconds since the epoch
  std::string short_id;
  std::string message;
};
/// Reads the output of the HeadCommitArguments run; false when it is not of that form.
[[nodiscard]] bool ParseHeadCommit(std::string_view output, HeadCommit* head);

/// True when `committed` is the message `written` as git's clean-up of a message may have left it:
/// the same lines, each without its trailing white space, leaving out blank lines and those that
/// begin with "#".
bool SameMessage(std::string_view committed, std::string_view written);

/// Starts reading HEAD's recent messages (HistoryArguments) with git found and its environment
/// made as for the commit; false where git cannot be found or started.
[[nodiscard]] bool StartHistoryRun(std::unique_ptr<BackgroundRun>* run);

/// A random number from the kernel's source.
uint32_t RandomNumber();

/// The message file, made with its text in one step, open from then until this goes out of scope,
/// then closed and removed, so that no way out of a commit leaves it behind.
class MessageFile {
 public:
  /// Makes a new file "git_commit_N" in `dir`, readable and writable by its owner only, drawing
  /// N from `draw` again while the name is taken, 10000 times at most, and writes `text` to it.
  /// Fails with "open PATH: reason", "createtemp DIR/git_commit_*: file already exists", "write
  /// PATH: reason" or "short write"; a file made before a failed write is removed again.
  [[nodiscard]] static bool Make(const std::string& dir, const PiecedText& text,
                                 std::unique_ptr<MessageFile>* file, Error* err,
                                 uint32_t (*draw)() = RandomNumber);
  MessageFile(const MessageFile&) = delete;
  MessageFile& operator=(const MessageFile&) = delete;
  ~MessageFile();

  const std::string& path() const { return path_; }

 private:
  MessageFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
};

/// The arguments after git's name: "commit", "--amend" and "-S" as asked, "-F" and `path`.
std::vector<std::string> GitArguments(bool amend, bool sign, const std::string& path);

/// The environment git gets: `env` with each name once, and GPG_TTY naming `terminal` (the
/// terminal on standard input, or null) when it is not set, so that gpg can ask for a passphrase
/// there while git's own input is /dev/null.
std::vector<std::string> GitEnvironment(const std::vector<std::string>& env, const char* terminal);

/// The directory for the message file: `tmpdir` when set and not empty, "/tmp" otherwise.
std::string MessageDirectory(const char* tmpdir);

/// Searches the ":"-separated `path_list` for an executable `name`, an empty entry meaning the
/// current directory. Fails with Go-style "exec: ..." texts when there is none, or when the first
/// one found lies under a relative entry.
[[nodiscard]] bool FindProgram(std::string_view path_list, std::string_view name,
                               std::string* found, Error* err);
