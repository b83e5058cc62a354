// The failure value that the units hand back to the entry, which alone prints it.
#pragma once

#include <string>

/// A failure described by one line of text, printed as it is; when `signal` is set, the program
/// then ends by that signal, once everything is cleaned up, as if it had never been caught.
struct Error {
  std::string text;
  int signal = 0;
};
