// git-tijiao: asks for the parts of a commit message and commits with it.
#include <malloc.h>

#include "entry.h"
#include "process.h"
#include "questions.h"

int main(int argc, char** argv) {
  // Before anything opens a file: a closed 0, 1 or 2 would otherwise be reused, and prompts could
  // end up in the message file.
  EnsureStandardDescriptors();
  // Large texts get mappings of their own, given back to the system when freed, so an answer of
  // many megabytes is never held twice for longer than a copy takes.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  Input();
  return Run(argc, argv);
}
