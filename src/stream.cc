#include "stream.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

ssize_t ReadInto(int fd, std::string* s, size_t* filled, size_t short_step, bool* widened) {
  constexpr size_t kLongStream = size_t{64} << 10;
  constexpr size_t kLongStep = size_t{1} << 20;
  size_t step = short_step;
  if (*filled >= kLongStream) {
    // A long stream arrives in fewer, larger reads through a wider pipe. Where fd is no pipe,
    // or the pipe cannot widen, only the speed changes.
    if (!*widened) {
      fcntl(fd, F_SETPIPE_SZ, static_cast<int>(kLongStep));
      *widened = true;
    }
    step = kLongStep;
  }
  // Grow only when little room is left: a short stream then ends without ever growing. Doubling
  // keeps the cost linear, and the text is held twice only while it moves.
  constexpr size_t kMinRoom = 4096;
  if (s->size() - *filled < std::min(step, kMinRoom)) {
    const size_t wanted = *filled + step;
    if (wanted > s->capacity()) {
      s->reserve(std::max(wanted, 2 * s->capacity()));
    }
    s->resize(wanted);
  }
  const size_t room = std::min(step, s->size() - *filled);
  ssize_t n;
  do {
    n = read(fd, s->data() + *filled, room);
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    *filled += static_cast<size_t>(n);
  }
  return n;
}
