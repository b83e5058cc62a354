// Process-level helpers: the standard descriptors, unbuffered output, system error texts, and
// starting a program with its output captured.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "text.h"

/// Opens /dev/null on whichever of descriptors 0, 1 and 2 is closed, so that no file the program
/// opens later can take one of those numbers.
void EnsureStandardDescriptors();

/// Writes all of `data` to descriptor `fd` at once, retrying after interrupts. Failures are
/// ignored: nothing the program does depends on whether its output was seen.
void WriteAll(int fd, std::string_view data);

/// Writes all of `text` to `fd`, continuing after partial writes and interrupts. On failure sets
/// `*reason` to the system's error number, or to 0 when the system wrote nothing.
[[nodiscard]] bool WritePieces(int fd, const PiecedText& text, int* reason);

/// Writes to standard output at once.
inline void WriteOut(std::string_view data) { WriteAll(1, data); }

/// The system's description of an error number, in lower case ("no such file or directory").
std::string SystemReason(int err);

/// The system's name of a signal, in lower case ("killed", "terminated").
std::string SignalName(int sig);

/// `context` + ": " + the description of `err`.
Error PosixError(std::string_view context, int err);

/// What a captured run of a program gave.
struct CapturedRun {
  std::string output;   // standard output and standard error together, in the order written
  int wait_status = 0;  // as waitpid reports it
};

/// Starts `program` with `argv` and `env`, standard input on /dev/null and standard output and
/// standard error on one pipe, reads the pipe to its end, and waits for the program's end.
/// Fails, with nothing started, with "fork/exec PROGRAM: reason" when the system refuses to start
/// it.
[[nodiscard]] bool RunCaptured(const std::string& program, const std::vector<std::string>& argv,
                               const std::vector<std::string>& env, CapturedRun* result,
                               Error* err);

/// The error text of a wait status that is not a clean exit with status 0: "exit status N", or
/// "signal: NAME" with " (core dumped)" when a core image was written. Empty for a clean exit.
std::string WaitStatusText(int wait_status);

/// The environment to hand on: each name once, with the value of its last entry.
std::vector<std::string> DedupEnvironment(const std::vector<std::string>& env);
