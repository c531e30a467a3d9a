/*
 * Builds a small tree of directories with different modes and owners, then asks for each path
 * whether another user could change a name on its way. The fixture makes the scratch directory the
 * working directory, so relative rows start in a directory of mode 0700 and only the modes below
 * it decide. Cases that need a second owner are a separate test, since only root can give a
 * directory away.
 */
#include "platform/files/redirectable_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testing/scratch_dir.h"
#include "testing/working_dir.h"

struct RedirectablePathTest : ::testing::Test {
  SavedWorkingDir saved;
  ScratchDir dir;

  void makeDir(const std::string& path, mode_t mode) {
    ASSERT_EQ(mkdir((dir / path).c_str(), 0700), 0) << path;
    // mkdir takes the umask off its mode, which would turn 0777 into 0755 under the usual 022;
    // chmod sets the bits exactly.
    ASSERT_EQ(chmod((dir / path).c_str(), mode), 0) << path;
  }
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    ASSERT_EQ(chmod(dir.path.c_str(), 0700), 0);
    makeDir("private", 0755);
    makeDir("private/a", 0755);
    makeDir("open", 0777);
    makeDir("open/inner", 0755);
    makeDir("group", 0775);
    makeDir("group/inner", 0755);
    makeDir("sticky", 01777);
    makeDir("sticky/mine", 0755);
    ASSERT_EQ(symlink("open/inner", (dir / "toOpenInner").c_str()), 0);
    ASSERT_EQ(symlink("private/a", (dir / "toPrivate").c_str()), 0);
    ASSERT_EQ(symlink((dir / "open/inner").c_str(), (dir / "private/toOpenInner").c_str()), 0);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
  }
};

// The absolute row that expects false is walked from the root, so the directories above the
// scratch one must pass the rule as well. In the last row the length 11 keeps the NUL byte and
// what follows it in the string.
TEST_F(RedirectablePathTest, OnlyANameInADirectoryOthersMayChangeCounts) {
  const struct {
    std::string path;
    bool redirectable;
  } cases[] = {
      {"", false},
      {"private/a/", false},
      {"open/", false},  // its own entries are not on the way
      {"open/inner/", true},
      {"group/inner/", true},
      {"sticky/mine/", false},  // no one else may rename this user's entry there
      {"toPrivate/", false},
      {"toOpenInner/", true},
      {"private/toOpenInner/", true},  // an absolute link, through the open directory
      {"open/../private/a/", false},
      {"private/../open/inner/", true},
      {dir / "private/a/", false},
      {dir / "open/inner/", true},
      {"missing/", true},
      {std::string("private\0/a/", 11), true},
  };
  for (const auto& c : cases) EXPECT_EQ(othersCanRedirect(c.path), c.redirectable) << c.path;
}

TEST_F(RedirectablePathTest, AnotherUsersEntryInASharedStickyDirectoryCounts) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  makeDir("sticky/theirs", 0755);
  ASSERT_EQ(chown((dir / "sticky/theirs").c_str(), 65534, 65534), 0);
  makeDir("theirs", 0755);
  makeDir("theirs/inner", 0755);
  ASSERT_EQ(chown((dir / "theirs").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(othersCanRedirect("sticky/theirs/"));
  EXPECT_TRUE(othersCanRedirect("theirs/inner/"));  // its owner may change it as they like
  // Here "theirs" is the last directory: only its name in the scratch directory is judged, not who
  // owns it.
  EXPECT_FALSE(othersCanRedirect("theirs/"));
}
