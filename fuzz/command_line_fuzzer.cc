// Reads fuzz data as a command line, its arguments separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "entry.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  args.push_back(current);

  const CommandLine line = ReadCommandLine(args);
  if (line.action == CommandLine::Action::kRejected) {
    const std::string& m = line.message;
    FUZZ_CHECK(m.starts_with("bad flag syntax: -") ||
               m.starts_with("flag provided but not defined: -") ||
               (m.starts_with("invalid boolean value \"") && m.ends_with(": parse error")));
  } else {
    FUZZ_CHECK(line.message.empty());
  }
  // The switches can only be on when an argument named them.
  if (line.options.author || line.options.amend || line.options.S) {
    FUZZ_CHECK(!args.empty() && args[0].size() >= 2 && args[0][0] == '-');
  }
  const std::string usage = UsageText(args[0]);
  FUZZ_CHECK(usage.starts_with("Usage of " + args[0] + ":\n"));
  return 0;
}
