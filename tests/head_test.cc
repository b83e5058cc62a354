#include "head.h"

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

std::string RevParse(const std::string& dir) {
  std::string id = Sh("cd '" + dir + "' && git rev-parse HEAD");
  id.pop_back();
  return id;
}

// What HEAD is, read from the files, agrees with git wherever HEAD is stored as git 2.39 stores
// it: a loose branch, a packed one, detached, in a linked worktree, from a subdirectory, through
// GIT_DIR; an unborn branch has no commit; a ceiling or no repository tells nothing.
TEST(ReadHead, AgreesWithGitAndTellsNothingWhereItCannot) {
  Repo repo;
  const std::string& dir = repo.path();
  EXPECT_EQ(ReadHead(dir, nullptr, nullptr), std::string());  // unborn
  repo.Git("git commit -q -m one && mkdir -p sub/deeper");
  EXPECT_EQ(ReadHead(dir, nullptr, nullptr), RevParse(dir));
  EXPECT_EQ(ReadHead(dir + "/sub/deeper", nullptr, nullptr), RevParse(dir));
  repo.Git("git pack-refs --all && git commit -q --allow-empty -m two && git pack-refs --all");
  EXPECT_EQ(ReadHead(dir, nullptr, nullptr), RevParse(dir));
  repo.Git("git checkout -q --detach HEAD~1");
  EXPECT_EQ(ReadHead(dir, nullptr, nullptr), RevParse(dir));
  repo.Git("git checkout -q main && git worktree add -q -b side ../" +
           dir.substr(dir.rfind('/') + 1) + "-side HEAD~1");
  const std::string side = dir + "-side";
  EXPECT_EQ(ReadHead(side, nullptr, nullptr), RevParse(side));
  EXPECT_NE(RevParse(side), RevParse(dir));
  repo.Git("git worktree remove --force " + side);
  TempDir elsewhere;
  EXPECT_EQ(ReadHead(elsewhere.path(), (dir + "/.git").c_str(), nullptr), RevParse(dir));
  // git looks no further up than a ceiling: not into it.
  const std::string above = dir.substr(0, dir.rfind('/'));
  EXPECT_EQ(ReadHead(dir + "/sub", nullptr, ("/nowhere:" + above).c_str()), RevParse(dir));
  EXPECT_EQ(ReadHead(dir + "/sub", nullptr, dir.c_str()), std::nullopt);
  const std::string parent = elsewhere.path().substr(0, elsewhere.path().rfind('/'));
  EXPECT_EQ(ReadHead(elsewhere.path(), nullptr, parent.c_str()), std::nullopt);
}

}  // namespace
