#include "stream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

// A stream of many megabytes arrives whole, and the room it takes stays within twice its size
// plus one read step: memory follows the text instead of running ahead of it.
TEST(ReadInto, ReadsALongStreamWholeInRoomThatFollowsIt) {
  for (size_t size : {size_t{0}, size_t{100}, size_t{70} << 10, size_t{5} << 20}) {
    SCOPED_TRACE(size);
    std::string sent(size, 'x');
    for (size_t i = 0; i < size; i += 4093) {
      sent[i] = static_cast<char>('a' + i % 26);
    }
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    std::thread writer([&] {
      size_t done = 0;
      while (done < sent.size()) {
        const ssize_t n =
            write(p[1], sent.data() + done, std::min<size_t>(sent.size() - done, 7777));
        ASSERT_GT(n, 0);
        done += static_cast<size_t>(n);
      }
      close(p[1]);
    });
    std::string got;
    size_t filled = 0;
    bool widened = false;
    ssize_t n;
    while ((n = ReadInto(p[0], &got, &filled, 4096, &widened)) > 0) {
    }
    writer.join();
    close(p[0]);
    EXPECT_EQ(n, 0);
    EXPECT_LE(got.capacity(), 2 * filled + (size_t{1} << 20) + 4096);
    got.resize(filled);
    EXPECT_TRUE(got == sent);
    EXPECT_EQ(widened, size >= (size_t{64} << 10));
  }
}

}  // namespace
