/* The least any program can do that commits the way git-tijiao must: write the message to a new
   file, run "git commit -F FILE" (no -q: its summary is shown), collect its output through a pipe,
   wait, print the output and remove the file. No dialogue, no search of PATH, no checks.
   Usage: wrapper_floor GIT MESSAGE (TMPDIR names the directory for the file). */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const char* dir = getenv("TMPDIR");
  char path[4096];
  strcpy(path, dir != NULL ? dir : "/tmp");
  strcat(path, "/wrapper_XXXXXX");
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, argv[2], strlen(argv[2])) < 0) return 1;
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, p[1], 1);
  posix_spawn_file_actions_adddup2(&actions, p[1], 2);
  char* git_argv[] = {"git", "commit", "-F", path, NULL};
  pid_t pid;
  if (posix_spawn(&pid, argv[1], &actions, NULL, git_argv, environ) != 0) return 1;
  close(p[1]);
  static char out[1 << 16];
  size_t n = 0;
  for (ssize_t r; (r = read(p[0], out + n, sizeof out - n)) > 0;) n += (size_t)r;
  int status;
  waitpid(pid, &status, 0);
  if (write(1, out, n) < 0) return 1;
  close(fd);
  unlink(path);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
