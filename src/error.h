// The failure value that the units hand back to the entry, which alone prints it, and the system's
// texts it is made from: error reasons and signal names.
#pragma once

#include <string>
#include <string_view>

/// A failure described by one line of text, printed as it is; when `signal` is set, the program
/// then ends by that signal, once everything is cleaned up, as if it had never been caught.
struct Error {
  std::string text;
  int signal = 0;
};

/// The system's description of an error number, in lower case ("no such file or directory").
std::string SystemReason(int err);

/// `context` + ": " + the description of `err`.
Error PosixError(std::string_view context, int err);

/// The system's name of a signal, its leading word in lower case when that is a plain capitalised
/// word ("killed", "urgent I/O condition", but "I/O possible" and "CPU time limit exceeded").
std::string SignalName(int sig);
