// A whole dialogue with the fuzz data as standard input, committed through a stand-in git: the
// answers come out trimmed and on one line, and no message file is left behind.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "git.h"
#include "message.h"
#include "questions.h"
#include "signals.h"
#include "text.h"

namespace {

std::string temp_dir;

bool IsAnswer(const std::optional<std::string>& answer, bool required) {
  if (!answer) {
    return !required;
  }
  return !answer->empty() && answer->find('\n') == std::string::npos &&
         TrimSpace(*answer) == *answer;
}

bool DirectoryIsEmpty(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  FUZZ_CHECK(d != nullptr);
  bool empty = true;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    empty = empty && (name == "." || name == "..");
  }
  closedir(d);
  return empty;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char templ[] = "/tmp/tijiao-fuzz-XXXXXX";
  temp_dir = mkdtemp(templ);
  const std::string bin = temp_dir + "/bin";
  const std::string tmp = temp_dir + "/tmp";
  mkdir(bin.c_str(), 0755);
  mkdir(tmp.c_str(), 0755);
  const std::string git = bin + "/git";
  const int fd = open(git.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
  const std::string script = "#!/bin/sh\nexec /bin/cat \"$3\" >/dev/null\n";
  FUZZ_CHECK(write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size()));
  close(fd);
  setenv("PATH", bin.c_str(), 1);
  setenv("TMPDIR", tmp.c_str(), 1);
  // The prompts and git's output are of no interest here.
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  close(null);
  // The commit waits for git's end in its own thread's wait, as the program (which has no other
  // thread) does: the threads libFuzzer starts after this inherit the block, so a child's end is
  // never taken by one of them and missed by that wait.
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("stdin", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(write(fd, data, size) == static_cast<ssize_t>(size));
  lseek(fd, 0, SEEK_SET);
  InputReader reader(fd);

  Commit commit;
  commit.Type = InputType(reader);
  if (commit.Type != nullptr) {
    FUZZ_CHECK(commit.Type >= &CommitTypes.front() && commit.Type <= &CommitTypes.back());
    commit.Scope = InputScope(reader);
  }
  if (commit.Scope) {
    commit.Subject = InputSubject(reader);
  }
  if (commit.Subject) {
    commit.Body = InputBody(reader);
    commit.BreakingChange = InputBreakingChange(reader);
    commit.Closes = InputCloses(reader);
    FUZZ_CHECK(IsAnswer(commit.Scope, true) && IsAnswer(commit.Subject, true));
    FUZZ_CHECK(IsAnswer(commit.Body, false) && IsAnswer(commit.BreakingChange, false) &&
               IsAnswer(commit.Closes, false));
    const PiecedText message = GenerateCommit(commit);
    FUZZ_CHECK(message.Joined().starts_with(commit.Type->Name));
    // A commit leaves the ending signals ignored, the program's last act before it ends; the
    // fuzzer lives on and needs its own back. Its timer (SIGALRM) would end the git run as any
    // alarm does, so it is off for the run's length: make fuzz's own time limit covers that.
    const std::vector<int> ending = SignalsEndingByDefault();
    std::vector<struct sigaction> before(ending.size());
    for (size_t i = 0; i < ending.size(); ++i) {
      sigaction(ending[i], nullptr, &before[i]);
    }
    signal(SIGALRM, SIG_IGN);
    Error err;
    const bool committed = GitCommit(message, false, false, &err);
    for (size_t i = 0; i < ending.size(); ++i) {
      sigaction(ending[i], &before[i], nullptr);
    }
    if (err.signal != 0) {
      raise(err.signal);  // an interrupt of the fuzzer itself, not a finding
    }
    if (!committed) {
      std::fprintf(stderr, "%s\n", err.text.c_str());
    }
    FUZZ_CHECK(committed);
    FUZZ_CHECK(DirectoryIsEmpty(std::string(getenv("TMPDIR"))));
  }
  close(fd);
  return 0;
}
