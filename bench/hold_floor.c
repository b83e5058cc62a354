/* The least any program can do that holds a piped text whole before writing it out: read standard
   input to its end into one block of the size it is told, write that to a new file and remove
   the file. It touches each byte's memory once and never moves it.
   Usage: hold_floor SIZE FILE */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  size_t size = strtoull(argv[1], NULL, 10) + 4096;
  char* text = malloc(size);
  if (text == NULL) return 1;
  size_t n = 0;
  for (ssize_t r; n < size && (r = read(0, text + n, size - n)) > 0;) n += (size_t)r;
  int fd = open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return 1;
  for (size_t done = 0; done < n;) {
    ssize_t w = write(fd, text + done, n - done);
    if (w <= 0) return 1;
    done += (size_t)w;
  }
  close(fd);
  unlink(argv[2]);
  free(text);
  return 0;
}
