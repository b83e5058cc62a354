/*
 * Sends texts held as pieces to a descriptor by gathering them into vectored writes, keeping its
 * place across partial ones. WriteAll wraps its data as a single piece and goes the same way,
 * dropping the error.
 */
#include "output.h"

#include <errno.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>

size_t PiecedText::size() const {
  size_t total = 0;
  for (std::string_view piece : pieces) {
    total += piece.size();
  }
  return total;
}

std::string PiecedText::Joined() const {
  std::string joined;
  joined.reserve(size());
  for (std::string_view piece : pieces) {
    joined.append(piece);
  }
  return joined;
}

bool WritePieces(int fd, const PiecedText& text, std::string_view what, Error* err) {
  // One system call for the whole text, however many pieces it has.
  std::vector<iovec> left;
  left.reserve(text.pieces.size());
  for (std::string_view piece : text.pieces) {
    // Empty pieces are left out, so each call asks for at least one byte and a result of 0 can
    // only mean no progress. A text with no bytes makes no call and succeeds.
    if (!piece.empty()) {
      left.push_back(iovec{const_cast<char*>(piece.data()), piece.size()});
    }
  }
  size_t first = 0;
  while (first < left.size()) {
    // A call takes at most IOV_MAX entries; the loop sends the rest.
    const int count = static_cast<int>(std::min<size_t>(left.size() - first, IOV_MAX));
    const ssize_t n = writev(fd, &left[first], count);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      *err = PosixError(what, errno);
      return false;
    }
    if (n == 0) {
      *err = Error{"short write"};
      return false;
    }
    // Skip what was written: whole pieces, then the front of a partly written one.
    for (size_t done = static_cast<size_t>(n); done > 0;) {
      // With pieces of 5 and 4 bytes and 7 written, the first is passed over and the second keeps
      // its last 2.
      iovec& piece = left[first];
      const size_t step = std::min(done, piece.iov_len);
      piece.iov_base = static_cast<char*>(piece.iov_base) + step;
      piece.iov_len -= step;
      done -= step;
      first += piece.iov_len == 0;
    }
  }
  return true;
}

void WriteAll(int fd, std::string_view data) {
  Error ignored;
  (void)WritePieces(fd, PiecedText{{data}}, "write", &ignored);
}
