#include "error.h"

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace {

// System texts begin with a capital ("Permission denied", "Hangup"); ours are lower case
// throughout. A leading acronym ("I/O possible", "CPU time limit exceeded", "RPC ...") keeps its
// capitals.
std::string LowerPlainLeadingWord(std::string text) {
  size_t end = 0;
  while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) {
    ++end;
  }
  if (end >= 2 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::all_of(text.begin() + 1, text.begin() + static_cast<ptrdiff_t>(end),
                  [](char c) { return std::islower(static_cast<unsigned char>(c)); })) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
}

}  // namespace

std::string SystemReason(int err) { return LowerPlainLeadingWord(strerror(err)); }

Error PosixError(std::string_view context, int err) {
  return Error{std::string(context) + ": " + SystemReason(err)};
}

std::string SignalName(int sig) {
  const char* name = sigdescr_np(sig);
  if (name == nullptr) {
    return "signal " + std::to_string(sig);
  }
  return LowerPlainLeadingWord(name);
}
