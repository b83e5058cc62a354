// The README's worked example, run as written: its shell commands, in a repository with the file it
// stages, must print what the README shows (but the commit's hash).
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

#include "harness.h"

namespace {

// The README's `console` block: commands after "$ ", each followed by the output it shows.
std::string ConsoleBlock() {
  const std::string readme = ReadFile(std::string(TIJIAO_SOURCE_DIR) + "/README.md");
  const size_t start = readme.find("```console\n");
  if (start == std::string::npos) {
    return "";
  }
  const size_t body = start + 11;
  return readme.substr(body, readme.find("```", body) - body);
}

TEST(Readme, TheWorkedExampleRunsAsWritten) {
  const std::string block = ConsoleBlock();
  ASSERT_FALSE(block.empty()) << "no console block in the README";
  Repo repo;
  repo.Git(
      "git rm -q --cached hello.txt && rm hello.txt && echo 'int main(void) {}' > parser.c && "
      "git add parser.c");
  // Run each command as a shell would, with the program on PATH as installed.
  const std::string bin = Sh("dirname " + Quoted(TIJIAO_BINARY));
  std::string shown;
  std::istringstream lines(block);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("$ ")) {
      shown += line + "\n";
      shown += repo.Git("PATH=" + Quoted(bin.substr(0, bin.size() - 1)) + ":$PATH; " +
                        line.substr(2) + " 2>&1");
    }
  }
  // The commit's hash is the run's own; a blank line that ends the output is not shown.
  auto comparable = [](std::string text) {
    text = std::regex_replace(text, std::regex(R"(\(root-commit\) [0-9a-f]{7}\])"),
                              "(root-commit) #]");
    return text.substr(0, text.find_last_not_of('\n') + 1);
  };
  EXPECT_EQ(comparable(shown), comparable(block));
}

}  // namespace
