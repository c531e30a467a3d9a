/*
 * Runs deployCopy on real files in a scratch directory and checks both the returned result and
 * what is left on disk. Each test starts from a levels directory holding one compiled file, and
 * the deploy directory is made, prepared or blocked by the test itself.
 */
#include "mapfile/deploy_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"

struct DeployCopyTest : ::testing::Test {
  ScratchDir scratch;
  std::string levels = scratch / "levels";
  void SetUp() override {
    std::filesystem::create_directory(levels);
    writeFile(levels + "/m01.sol", "SOL new\n");
    // Set explicitly, so that the mode test does not depend on the umask.
    chmod((levels + "/m01.sol").c_str(), 0640);
  }
  DeployResult deploy(const std::string& to) {
    return deployCopy(holdDirectory(levels), "m01.sol", to);
  }
};

TEST_F(DeployCopyTest, AMissingDirectoryIsMadeAndTheCopyKeepsTheMode) {
  // Three levels are missing here, so the walk has to make each one before it can enter the next.
  const std::string to = scratch / "game/data/mine";
  // The slash at the end must not be doubled in the returned path.
  const DeployResult result = deploy(to + "/");
  EXPECT_EQ(result.failure, "");
  EXPECT_EQ(result.path, to + "/m01.sol");
  EXPECT_EQ(readFile(to + "/m01.sol"), "SOL new\n");
  struct stat info;
  ASSERT_EQ(stat((to + "/m01.sol").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(info.st_nlink, 1u);  // a copy, not a second name the next compile would change
  EXPECT_EQ(dirNames(to), (std::set<std::string>{"m01.sol"}));  // no temporary file left
}

TEST_F(DeployCopyTest, AnOlderCopyIsReplacedWholeAndALinkThereIsNeverWrittenThrough) {
  const std::string to = scratch / "data";
  std::filesystem::create_directory(to);
  writeFile(scratch / "elsewhere.sol", "someone's file\n");
  // Writing through this link would change elsewhere.sol; a rename over it replaces the link
  // itself.
  ASSERT_EQ(symlink((scratch / "elsewhere.sol").c_str(), (to + "/m01.sol").c_str()), 0);
  EXPECT_EQ(deploy(to).failure, "");
  EXPECT_EQ(readFile(scratch / "elsewhere.sol"), "someone's file\n");
  EXPECT_FALSE(std::filesystem::is_symlink(to + "/m01.sol"));
  EXPECT_EQ(readFile(to + "/m01.sol"), "SOL new\n");
  // The second deploy meets a regular file where the first met a link.
  writeFile(levels + "/m01.sol", "SOL newer\n");
  EXPECT_EQ(deploy(to).failure, "");
  EXPECT_EQ(readFile(to + "/m01.sol"), "SOL newer\n");
  EXPECT_EQ(dirNames(to), (std::set<std::string>{"m01.sol"}));
}

TEST_F(DeployCopyTest, WhatCannotBeCopiedSaysWhyAndLeavesNothing) {
  writeFile(scratch / "file", "not a directory\n");
  // A regular file stands where a parent directory is needed, so "below" cannot be made.
  EXPECT_NE(deploy(scratch / "file/below").failure, "");
  std::filesystem::remove(levels + "/m01.sol");
  // The link leads to a readable file, so the refusal comes from its being a link and not from a
  // missing target.
  ASSERT_EQ(symlink((scratch / "file").c_str(), (levels + "/m01.sol").c_str()), 0);
  const DeployResult linked = deploy(scratch / "data");  // a compiled file that is a link
  EXPECT_EQ(linked.failure, "the compiled file cannot be read");
  EXPECT_FALSE(pathExists(scratch / "data/m01.sol"));
}
