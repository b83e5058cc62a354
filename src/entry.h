// The entry: the command line, the about block, and the run of the dialogue and the commit.
#pragma once

#include <string>
#include <string_view>
#include <vector>

/// Exit statuses, for scripts that chain a commit with what follows it.
inline constexpr int kExitOk = 0;            // committed, or help or the about block shown
inline constexpr int kExitNotCommitted = 1;  // git refused or failed, or the input ended
inline constexpr int kExitUsage = 2;         // the command line was rejected

/// The three switches, named as the user types them.
struct Options {
  bool amend = false;
  bool S = false;
  bool author = false;
};

/// What the command line asks for.
struct CommandLine {
  enum class Action { kRun, kHelp, kRejected };
  Action action = Action::kRun;
  Options options;
  std::string message;  // why it was rejected, for kRejected
};

/// Reads the arguments that follow the program name. Options come first: the first argument that
/// is not one ends them, "--" is dropped, and the first error stops reading.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

/// The usage screen, with `program` (as typed) in its header.
std::string UsageText(std::string_view program);

/// Prints the six lines about the software on standard output.
void Author();

class InputReader;

/// Runs the program for the given argument vector, with `in` for the answers, and returns its exit
/// status.
int Run(int argc, const char* const* argv, InputReader& in);
