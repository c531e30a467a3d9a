/*
 * Tests the path helpers on real files in a scratch directory that the fixture fills before each
 * test. It holds a readable file, a directory, a FIFO, a link to the file and a dangling link. The
 * tests check the result of a call and also what is left on disk, since a refused operation must
 * change nothing.
 */
#include "platform/files/path_helpers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/working_dir.h"

class PathHelpers : public ::testing::Test {
 protected:
  ScratchDir dir;
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    writeFile(dir / "a.map", "{}\n");
    ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((dir / "pipe.map").c_str(), 0644), 0);
    ASSERT_EQ(symlink("a.map", (dir / "link.map").c_str()), 0);
    ASSERT_EQ(symlink("gone.map", (dir / "dangling.map").c_str()), 0);
  }
};

TEST_F(PathHelpers, FileExistsOnlyForReadableRegularFiles) {
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {dir / "a.map", true},
      {dir / "link.map", true},
      {dir / "missing.map", false},
      {dir / "sub", false},
      {dir / "sub/", false},
      {dir / "pipe.map", false},  // a FIFO must not block us
      {dir / "dangling.map", false},
      {"", false},
      {dir / "a.map" + std::string(1, '\0') + "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(fileExists(c.path), c.exists) << c.path;
}

TEST_F(PathHelpers, FileExistsIsFalseForAFileThatMayNotBeRead) {
  // Another user has to be able to enter the directory, so that the refusal comes from the file's
  // own mode.
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  ASSERT_EQ(chmod((dir / "a.map").c_str(), 0), 0);
  const std::string path = dir / "a.map";
  // Run as root, the test could read the file in spite of mode 0, so the question is put as an
  // unprivileged user.
  EXPECT_EQ(answerAsNobody([&] { return fileExists(path); }), 0);
  // Shows that this user can get a yes at all; otherwise a call that always answered 0 would pass
  // the check above.
  EXPECT_EQ(
      answerAsNobody([&] { return fileExists("/etc/hostname") || fileExists("/etc/passwd"); }), 1);
}

TEST_F(PathHelpers, DeleteFileRemovesSilently) {
  deleteFile(dir / "a.map");
  EXPECT_FALSE(fileExists(dir / "a.map"));
  deleteFile(dir / "a.map");  // already gone: nothing to report
  deleteFile(dir / "sub");    // a directory stays
  struct stat info;
  EXPECT_EQ(stat((dir / "sub").c_str(), &info), 0);
  // The target does not exist, so only removing the link itself can make the lstat below fail.
  deleteFile(dir / "dangling.map");  // the link itself goes
  EXPECT_NE(lstat((dir / "dangling.map").c_str(), &info), 0);
}

TEST_F(PathHelpers, RenameFileMovesWithoutReplacing) {
  EXPECT_TRUE(renameFile(dir / "a.map", dir / "sub/b.map"));
  EXPECT_FALSE(fileExists(dir / "a.map"));
  EXPECT_EQ(readFile(dir / "sub/b.map"), "{}\n");

  writeFile(dir / "c.map", "c");
  // A plain rename would replace b.map here without a word; both files have to keep their content.
  EXPECT_FALSE(renameFile(dir / "c.map", dir / "sub/b.map"));
  EXPECT_EQ(readFile(dir / "c.map"), "c");
  EXPECT_EQ(readFile(dir / "sub/b.map"), "{}\n");

  EXPECT_FALSE(renameFile(dir / "missing.map", dir / "d.map"));
  EXPECT_FALSE(fileExists(dir / "d.map"));
  // A plain rename of a name to itself succeeds, but here the target exists and so the call is
  // refused.
  EXPECT_FALSE(renameFile(dir / "c.map", dir / "c.map"));
  // The length of 2 keeps the NUL byte in the string; cut short at it, the path would be "d" and
  // the rename would succeed.
  EXPECT_FALSE(renameFile(dir / "c.map", std::string("d\0", 2)));
  EXPECT_EQ(readFile(dir / "c.map"), "c");
}

TEST_F(PathHelpers, ChangeDirMovesRelativePathsAndKeepsPlaceOnFailure) {
  // The working directory belongs to the whole process, so it is noted here and restored at the
  // end for the tests that follow.
  const SavedWorkingDir savedDir;
  ASSERT_TRUE(changeDir(dir.path));
  EXPECT_TRUE(fileExists("a.map"));
  EXPECT_FALSE(changeDir("missing"));
  EXPECT_FALSE(changeDir(""));
  // The name still resolves, so the two failed changes left the working directory where it was.
  EXPECT_TRUE(fileExists("a.map"));
  EXPECT_TRUE(changeDir("sub"));
  EXPECT_TRUE(fileExists("../a.map"));
  ASSERT_TRUE(changeDir(savedDir.path));
}
