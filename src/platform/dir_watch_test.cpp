/*
 * Changes a scratch directory and checks what the watch on it reports. A change makes the watch's
 * thread end the key wait with an empty Key, and readChanges then collects the names. The thread
 * does not wake the wait again until that read has happened, so the tests alternate between
 * waiting and reading.
 */
#include "platform/dir_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"

struct DirWatchTest : testing::Test {
  // The order of the members matters: dir is built from scratch.path, and watch is destroyed
  // before scratch, which ends its thread first.
  ScratchDir scratch;
  std::string dir = scratch.path + "/";
  DirWatch watch;
  void SetUp() override {
    clearKeyQueue();
    ASSERT_TRUE(startWatch(watch, dir));
  }
  void TearDown() override { clearKeyQueue(); }
};

TEST_F(DirWatchTest, NothingHappenedNothingToRead) {
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(watch, dir, names), WatchNews::Unchanged);
  EXPECT_TRUE(names.empty());
}

// No key comes and nothing polls: only the watch's wake can end the key wait.
TEST_F(DirWatchTest, AChangeWakesTheKeyWaitAndNamesTheEntry) {
  writeFile(dir + "hole.map", "x");
  EXPECT_EQ(waitForKeyOrWake(), Key());
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(watch, dir, names), WatchNews::Changed);
  // The name may be listed twice, for the creation and for the closing write, depending on whether
  // the content watch was set in time.
  EXPECT_NE(std::find(names.begin(), names.end(), "hole.map"), names.end());
  // Read once, a change wakes no one again; the next change does.
  std::rename((dir + "hole.map").c_str(), (dir + "other.map").c_str());
  EXPECT_EQ(waitForKeyOrWake(), Key());
  names.clear();
  EXPECT_EQ(readChanges(watch, dir, names), WatchNews::Changed);
  EXPECT_NE(std::find(names.begin(), names.end(), "other.map"), names.end());
}

TEST_F(DirWatchTest, TheDirectoryGoneOrMovedLosesTheWatch) {
  const std::string moved = scratch.path + ".moved";
  ASSERT_EQ(std::rename(scratch.path.c_str(), moved.c_str()), 0);
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(watch, dir, names), WatchNews::Lost);
  ASSERT_EQ(std::rename(moved.c_str(), scratch.path.c_str()), 0);
}

TEST_F(DirWatchTest, AFileIsNoDirectoryToWatch) {
  writeFile(dir + "plain", "x");
  DirWatch other;
  EXPECT_FALSE(startWatch(other, dir + "plain"));
  std::vector<std::string> names;
  // IN_ONLYDIR makes the kernel refuse a plain file; the descriptor is then -1 again, which reads
  // as Lost.
  EXPECT_EQ(readChanges(other, dir + "plain", names), WatchNews::Lost);
}

// Rewrites are asked for on the watch's own thread; once that is done, one wakes the key wait.
TEST_F(DirWatchTest, ARewriteIsSeenOnceTheContentWatchIsSet) {
  writeFile(dir + "hole.map", "x");
  EXPECT_EQ(waitForKeyOrWake(), Key());
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(watch, dir, names), WatchNews::Changed);
  awaitContentWatch(watch);
  writeFile(dir + "hole.map", "rewritten");
  EXPECT_EQ(waitForKeyOrWake(), Key());
  names.clear();
  EXPECT_EQ(readChanges(watch, dir, names), WatchNews::Changed);
  // The file exists already, so the rewrite brings its closing event alone and the whole list can
  // be compared.
  EXPECT_EQ(names, std::vector<std::string>{"hole.map"});
}
