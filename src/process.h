// Processes: the standard descriptors, the environment handed on, and starting a program with its
// output captured, and what its end was.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "output.h"
#include "signals.h"

/// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that no file the program
/// opens later can take one of those numbers.
void EnsureStandardDescriptors();

/// What a captured run of a program gave.
struct CapturedRun {
  enum class End {
    kNotStarted,  // an ending signal came first; nothing was started
    kExited,      // it exited with `code`
    kSignaled,    // a signal, `code`, ended it
  };
  std::string output;  // standard output and standard error together, in the order written;
                       // empty when a sink took them as they came
  End end = End::kNotStarted;
  int code = 0;
  bool core_dumped = false;  // for kSignaled: a core image was written

  /// True when it exited with status 0.
  bool succeeded() const { return end == End::kExited && code == 0; }
};
/// Where a run's output goes as it arrives, instead of being kept.
using OutputSink = std::function<void(std::string_view)>;

/// Starts `program` with `argv` and `env`, with every signal at its default action and none
/// blocked, standard input on /dev/null and standard output and standard error on one pipe. Reads
/// the pipe, into the result or, chunk by chunk, into `sink` when one is given, until the program
/// has ended and the pipe is closed. When `signals` catches an ending signal, the wait ends
/// with the program's own end: a process it left holding the pipe is not waited for. Fails, with
/// nothing started, with "fork/exec PROGRAM: reason" when the system refuses to start it.
/// `signals` must catch the ending signals and SIGCHLD; an ending signal caught before the program
/// starts keeps it from starting, and the run ends at once with an empty result. With
/// `after_ending`, the run is one that an ending signal has already asked for (finding out what
/// the interrupted run did): it starts all the same and its output is read to the end; a further
/// ending signal is passed on to it.
[[nodiscard]] bool RunCaptured(const std::string& program, const std::vector<std::string>& argv,
                               const std::vector<std::string>& env, const OutputSink* sink,
                               SignalScope& signals, CapturedRun* result, Error* err,
                               bool after_ending = false);

/// How a run ended, in words: "exit status N", or "signal: NAME" with " (core dumped)" when a core
/// image was written. Empty for an exit with status 0, and for a run that never started.
std::string EndText(const CapturedRun& run);

/// The environment to hand on: each name once, with the value of its last entry.
std::vector<std::string> DedupEnvironment(const std::vector<std::string>& env);

/// A program that runs beside the caller's own work: started in a process group of its own with
/// standard input on /dev/null, standard error on /dev/null and standard output on a pipe that
/// the caller reads when its wait says there is something (it never blocks; the program's end of
/// the pipe is an ordinary one), with every signal at its default action and none blocked. Gone
/// out of scope, its whole group is killed and the program waited for.
class BackgroundRun {
 public:
  /// Fails, with nothing started, with "fork/exec PROGRAM: reason" or "pipe: reason".
  [[nodiscard]] static bool Start(const std::string& program, const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env,
                                  std::unique_ptr<BackgroundRun>* run, Error* err);
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;
  ~BackgroundRun();

  /// What to wait on: the pipe, then, where the output ended before the program, a descriptor
  /// that is ready once it ends; -1 once both are over.
  int fd() const { return fd_; }
  /// Appends what the pipe holds to `out`, up to `limit` bytes of `out` in all; takes the
  /// program's end where it has come. False once the output has ended and the program with it
  /// (or the pipe failed, or the limit was reached).
  bool Read(std::string* out, size_t limit);
  /// Whether the program exited with status 0; one still running (with its group) is killed
  /// first, and then counts as failed.
  bool Succeeded();

 private:
  BackgroundRun(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  // Takes the program's end if it has come, without waiting.
  void ReapIfEnded();
  // Takes the program's end if it comes within `limit`.
  void ReapWithin(std::chrono::milliseconds limit);
  static constexpr std::chrono::milliseconds kEndWithoutPidfd{200};
  // Kills its group and waits for it.
  void End();

  pid_t pid_;
  int fd_;
  int exit_fd_ = -1;  // ready once the program has ended (pidfd), while fd_ is it
  bool status_ok_ = false;
};
