#include "platform/listing/tree_watch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"

// A file written or touched in a watched directory is news under its watch number, which is
// the same however the directory was reached; with nothing new the read finds nothing.
TEST(TreeWatch, AChangeInAWatchedDirectoryIsToldByItsNumber) {
  ScratchDir scratch;
  ASSERT_EQ(mkdir((scratch.path + "/a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((scratch.path + "/b").c_str(), 0755), 0);
  ASSERT_EQ(symlink("a", (scratch.path + "/link").c_str()), 0);
  TreeWatch watch;
  ASSERT_TRUE(startTreeWatch(watch));
  const int a = watchHeldDir(watch, holdDirectory(scratch.path + "/a"));
  const int b = watchHeldDir(watch, holdDirectory(scratch.path + "/b"));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(watchHeldDir(watch, holdDirectory(scratch.path + "/link")), a);
  std::vector<int> changed;
  EXPECT_TRUE(readTreeChanges(watch, changed));
  EXPECT_TRUE(changed.empty());

  writeFile(scratch.path + "/b/x.map", "{\n}\n");
  setFileTime(scratch.path + "/b/x.map", 1000000000);
  EXPECT_TRUE(readTreeChanges(watch, changed));
  EXPECT_FALSE(changed.empty());
  EXPECT_TRUE(std::all_of(changed.begin(), changed.end(), [&](int wd) { return wd == b; }));
}

TEST(TreeWatch, WithoutAQueueNothingIsWatchedAndEverythingMayHaveChanged) {
  TreeWatch watch;
  std::vector<int> changed;
  EXPECT_EQ(watchHeldDir(watch, holdDirectory("/")), -1);
  EXPECT_FALSE(readTreeChanges(watch, changed));
}
