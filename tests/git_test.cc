/*
 * Tests the pieces around a git commit one at a time and without running git: its arguments and
 * environment, the search for the program, the message file, and the comparison of HEAD with what
 * was written. Most are plain calls with expected results. The file and search tests work in
 * temporary directories, and the number source of MessageFile is replaced so that its names are
 * known beforehand.
 */
#include "git.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness.h"
#include "process.h"

namespace {

TEST(GitArguments, PutsAmendBeforeSignAndTheFileLast) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(GitArguments(false, false, "/t/m"), (Args{"commit", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments(true, false, "/t/m"), (Args{"commit", "--amend", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments(false, true, "/t/m"), (Args{"commit", "-S", "-F", "/t/m"}));
  EXPECT_EQ(GitArguments(true, true, "/t/m"), (Args{"commit", "--amend", "-S", "-F", "/t/m"}));
}

// A trailing slash is kept here; MessageFile::Make copes with it when it joins the name, as the
// test further down shows.
TEST(MessageDirectory, FallsBackToTmp) {
  EXPECT_EQ(MessageDirectory(nullptr), "/tmp");
  EXPECT_EQ(MessageDirectory(""), "/tmp");
  EXPECT_EQ(MessageDirectory("rel/dir/"), "rel/dir/");
}

// What HEAD says after a doubtful end: its id, committer time, short id and message, read back.
TEST(HeadCommit, ReadsTimeIdAndMessageAndRejectsOtherOutput) {
  HeadCommit head;
  // The fields are divided by zero bytes, so the length is given: 10 + 11 + 8 + 16 = 45. The
  // literal is split after a "\0" that precedes a digit, because the digits would otherwise be
  // read as part of the octal escape.
  ASSERT_TRUE(ParseHeadCommit(std::string_view("abc1234ff\0"
                                               "1700000000\0abc1234\0fix(a): b\n\nbody\n",
                                               45),
                              &head));
  EXPECT_EQ(head.id, "abc1234ff");
  EXPECT_EQ(head.time, 1700000000);
  EXPECT_EQ(head.short_id, "abc1234");
  EXPECT_EQ(head.message, "fix(a): b\n\nbody\n");
  // In order: no output, no zero bytes, a time with a letter in it, an empty time, an empty short
  // id, no message field, and an empty id.
  static const std::string_view kRejected[] = {
      "",
      "fatal: your current branch 'main' does not have any commits yet\n",
      std::string_view("id\0"
                       "17x\0abc\0m",
                       12),
      std::string_view("id\0\0abc\0m", 9),
      std::string_view("id\0"
                       "17\0\0m",
                       8),
      std::string_view("id\0"
                       "17\0abc",
                       9),
      std::string_view("\0"
                       "17\0abc\0m",
                       9)};
  for (std::string_view output : kRejected) {
    SCOPED_TRACE(std::string(output));
    EXPECT_FALSE(ParseHeadCommit(output, &head));
  }
}

TEST(SameMessage, TakesGitsCleanUpAsTheSameAndAnyOtherTextAsNot) {
  // Holds what git's clean-up may change: spaces at a line's end, a line starting with "#", and a
  // missing final line feed. A changed or missing word must still count as another message.
  const std::string written = "feat(core): subject\n\nbody  \n\n# issue 7 first\n\nCloses fix #12";
  static const struct {
    const char* committed;
    bool same;
  } kCases[] = {
      {"feat(core): subject\n\nbody  \n\n# issue 7 first\n\nCloses fix #12", true},
      {"feat(core): subject\n\nbody\n\n# issue 7 first\n\nCloses fix #12\n", true},
      {"feat(core): subject\n\nbody\n\nCloses fix #12\n", true},  // "#" lines stripped
      {"feat(core): subject\n\nbody\n\nCloses fix #13\n", false},
      {"feat(core): subject\n", false},
      {"feat(core): subject x\n\nbody\n\nCloses fix #12\n", false},
      {"", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.committed);
    EXPECT_EQ(SameMessage(c.committed, written), c.same);
  }
}

// Fixed number sources for MessageFile::Make. A constant makes the name predictable, and since it
// never changes, one existing file blocks every attempt.
uint32_t Seven() { return 7; }
uint32_t Zero() { return 0; }

TEST(MessageFile, IsPrivateAndGoneWhenItGoesOutOfScope) {
  TempDir dir;
  std::string path;
  {
    std::unique_ptr<MessageFile> file;
    Error err;
    // The directory ends in a slash, yet the path below has just one before the name. The text
    // comes in pieces, one of them empty, which must be joined with nothing added.
    ASSERT_TRUE(MessageFile::Make(dir.path() + "/", PiecedText{{"no final ", "", "line feed"}},
                                  &file, &err, Zero));
    // Copied out, because the path is still needed after the file object is gone.
    path = file->path();
    EXPECT_EQ(path, dir / "git_commit_0");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // umask returns the old mask as it sets a new one, and that old mask was in force when the
    // file was made. With 022 the result stays 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u & ~static_cast<unsigned>(umask(022)));
    EXPECT_EQ(ReadFile(path), "no final line feed");
  }
  EXPECT_EQ(ListDir(dir.path()), std::vector<std::string>{});
}

TEST(MessageFile, GivesUpWhenEveryNameIsTaken) {
  TempDir dir;
  WriteFile(dir / "git_commit_7", "someone else's");
  std::unique_ptr<MessageFile> file;
  Error err;
  // Seven repeats the taken number on each try, so Make has to give up in the end instead of
  // looping.
  EXPECT_FALSE(MessageFile::Make(dir.path(), PiecedText{{"message"}}, &file, &err, Seven));
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(err.text, "createtemp " + dir.path() + "/git_commit_*: file already exists");
  // The file that was there first must be neither overwritten nor removed on failure.
  EXPECT_EQ(ReadFile(dir / "git_commit_7"), "someone else's");
}

// Three directories, each with an entry named git, of which just the one in c can be run. Find
// keeps its result in found_ and err_ for the test to check.
class FindProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    mkdir((dir_ / "a").c_str(), 0755);
    mkdir((dir_ / "b").c_str(), 0755);
    mkdir((dir_ / "c").c_str(), 0755);
    mkdir((dir_ / "a/git").c_str(), 0755);           // a directory is no program
    WriteFile(dir_ / "b/git", "#!/bin/sh\n", 0644);  // nor is a file nobody may run
    WriteFile(dir_ / "c/git", "#!/bin/sh\n", 0755);
  }
  bool Find(const std::string& list) { return FindProgram(list, "git", &found_, &err_); }

  TempDir dir_;
  std::string found_;
  Error err_;
};

TEST_F(FindProgramTest, TakesTheFirstExecutableCandidate) {
  // The directory in a, the file without execute permission in b and the empty entry are all
  // passed over before c is reached.
  ASSERT_TRUE(Find(dir_ / "a" + ":" + dir_ / "b" + "::" + dir_ / "c"));
  EXPECT_EQ(found_, dir_ / "c/git");
}

TEST_F(FindProgramTest, ReportsAMissingProgram) {
  for (const std::string& list : {std::string(), dir_ / "a", dir_ / "b" + ":" + dir_ / "nope"}) {
    SCOPED_TRACE(list);
    EXPECT_FALSE(Find(list));
    EXPECT_EQ(err_.text, "exec: \"git\": executable file not found in $PATH");
  }
}

TEST_F(FindProgramTest, RefusesAProgramUnderARelativeEntry) {
  // Both the empty entry (the current directory) and a relative name are refused, even with a
  // usable git further on.
  for (const std::string& list : {":" + dir_ / "c", "../../../../../../.." + dir_ / "c"}) {
    SCOPED_TRACE(list);
    // The output of pwd ends in a line feed, which is cut off again when changing back.
    const std::string saved = Sh("pwd");
    // Standing in c makes the empty entry lead to a usable git. In the other list the surplus ".."
    // steps do no harm, since ".." at the root stays at the root.
    ASSERT_EQ(chdir((dir_ / "c").c_str()), 0);
    EXPECT_FALSE(Find(list));
    // Changes back before the next row, as the working directory belongs to the whole test
    // process.
    ASSERT_EQ(chdir(saved.substr(0, saved.size() - 1).c_str()), 0);
    EXPECT_EQ(err_.text,
              "exec: \"git\": cannot run executable found relative to current directory");
  }
}

// Of two values for one name the later is kept, so A=2 remains. The terminal is added at the end,
// and a null one adds nothing.
TEST(GitEnvironment, NamesTheTerminalForGpgOnlyWhenTheUserDidNot) {
  EXPECT_EQ(GitEnvironment({"A=1", "A=2"}, "/dev/pts/3"),
            (std::vector<std::string>{"A=2", "GPG_TTY=/dev/pts/3"}));
  EXPECT_EQ(GitEnvironment({"GPG_TTY=/dev/tty1", "A=1"}, "/dev/pts/3"),
            (std::vector<std::string>{"GPG_TTY=/dev/tty1", "A=1"}));
  EXPECT_EQ(GitEnvironment({"A=1"}, nullptr), (std::vector<std::string>{"A=1"}));
}

}  // namespace
