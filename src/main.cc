// git-tijiao: asks for the parts of a commit message and commits with it.
#include "entry.h"
#include "process.h"
#include "questions.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed 0, 1 or 2 would otherwise be reused, and prompts could
  // end up in the message file.
  EnsureStandardDescriptors();
  // The one reader exists before the command line is read.
  InputReader& in = Input();
  return Run(argc, argv, in);
}
