/*
 * Checks how input is cut into lines by reading real descriptors: a growing file for the normal
 * cases and a directory for a failing read. ReadLine gives back the line with its line feed and
 * tells separately how it ended, so a last line without one still arrives, along with the end of
 * input.
 */
#include "input.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "harness.h"

namespace {

using End = InputReader::End;

// A reader over a file that the test can extend after the reader has seen its end.
class ReaderOverFile : public testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ / "input";
    WriteFile(path_, "");
    fd_ = open(path_.c_str(), O_RDONLY);
    ASSERT_GE(fd_, 0);
  }
  void TearDown() override { close(fd_); }
  // Rewrites the whole file, yet fd_ stays open at its offset: this needs WriteFile to keep the
  // same inode, and the old bytes to come back unchanged ahead of the new.
  void Append(const std::string& data) { WriteFile(path_, ReadFile(path_) + data); }

  TempDir dir_;
  std::string path_;
  int fd_ = -1;
};

TEST_F(ReaderOverFile, SplitsAtLineFeedsOnly) {
  Append("one\ntwo\r\nthree\rstill three\n\nlast");
  InputReader reader(fd_);
  std::string line;
  EXPECT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(line, "one\n");
  EXPECT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(line, "two\r\n");
  EXPECT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(line, "three\rstill three\n");
  EXPECT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(line, "\n");
  EXPECT_EQ(reader.ReadLine(&line), End::kEndOfInput);
  EXPECT_EQ(line, "last");
  EXPECT_EQ(reader.ReadLine(&line), End::kEndOfInput);
  EXPECT_EQ(line, "");
}

TEST_F(ReaderOverFile, ReadsLinesLongerThanItsBufferWhole) {
  const std::string longest(5 * 4096 + 17, 'x');
  // The 4095 letters and their line feed make exactly 4096 bytes; "z" then shows that nothing was
  // lost or repeated after that line.
  Append("short\n" + longest + "\n" + std::string(4095, 'y') + "\nz\n");
  InputReader reader(fd_);
  std::string line;
  ASSERT_EQ(reader.ReadLine(&line), End::kLineFeed);
  ASSERT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(line, longest + "\n");
  ASSERT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(line.size(), 4096u);
  ASSERT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(line, "z\n");
}

TEST_F(ReaderOverFile, DoesNotRememberTheEndOfInput) {
  InputReader reader(fd_);
  std::string line;
  Append("first\n");
  ASSERT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(reader.ReadLine(&line), End::kEndOfInput);
  Append("second\n");
  EXPECT_EQ(reader.ReadLine(&line), End::kLineFeed);
  EXPECT_EQ(line, "second\n");
}

TEST(InputReader, ReportsAFailedRead) {
  TempDir dir;
  int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  InputReader reader(fd);
  std::string line;
  // Opening a directory read-only succeeds, but read fails on it with EISDIR; InputEndedError
  // takes its text from the reader, so it comes after this call.
  EXPECT_EQ(reader.ReadLine(&line), End::kReadError);
  EXPECT_EQ(InputEndedError(reader).text, "read standard input: is a directory; nothing committed");
  close(fd);
}

}  // namespace
