#include "platform/listing/dir_watch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen/keyboard.h"
#include "testing/fuse_share.h"
#include "testing/key_wait.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"

struct DirWatchTest : testing::Test {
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
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Unchanged);
  EXPECT_TRUE(names.empty());
}

// No key comes and nothing polls: only the watch's wake can end the key wait.
TEST_F(DirWatchTest, AChangeWakesTheKeyWaitAndNamesTheEntry) {
  writeFile(dir + "hole.map", "x");
  EXPECT_EQ(waitForKeyOrWake(), Key());
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Changed);
  EXPECT_NE(std::find(names.begin(), names.end(), "hole.map"), names.end());
  // Read once, a change wakes no one again; the next change does.
  std::rename((dir + "hole.map").c_str(), (dir + "other.map").c_str());
  EXPECT_EQ(waitForKeyOrWake(), Key());
  names.clear();
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Changed);
  EXPECT_NE(std::find(names.begin(), names.end(), "other.map"), names.end());
}

TEST_F(DirWatchTest, TheDirectoryGoneOrMovedLosesTheWatch) {
  const std::string moved = scratch.path + ".moved";
  ASSERT_EQ(std::rename(scratch.path.c_str(), moved.c_str()), 0);
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Lost);
  ASSERT_EQ(std::rename(moved.c_str(), scratch.path.c_str()), 0);
}

TEST_F(DirWatchTest, AFileIsNoDirectoryToWatch) {
  writeFile(dir + "plain", "x");
  DirWatch other;
  EXPECT_FALSE(startWatch(other, dir + "plain"));
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(other, holdDirectory(dir + "plain"), names), WatchNews::Lost);
}

// Rewrites are asked for on the watch's own thread; once that is done, one wakes the key wait.
TEST_F(DirWatchTest, ARewriteIsSeenOnceTheContentWatchIsSet) {
  writeFile(dir + "hole.map", "x");
  EXPECT_EQ(waitForKeyOrWake(), Key());
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Changed);
  awaitContentWatch(watch);
  writeFile(dir + "hole.map", "rewritten");
  EXPECT_EQ(waitForKeyOrWake(), Key());
  names.clear();
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Changed);
  EXPECT_EQ(names, std::vector<std::string>{"hole.map"});
}

// Whether the entry is held open for writing once the events so far are read.
static bool heldAfterReading(DirWatch& watch, const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  readChanges(watch, holdDirectory(dir), names);
  return heldForWriting(watch, name);
}

TEST_F(DirWatchTest, AnEntryIsHeldForWritingFromItsFirstWriteOrMakingToItsClose) {
  awaitContentWatch(watch);
  writeFile(dir + "old.map", "x");
  EXPECT_FALSE(heldAfterReading(watch, dir, "old.map"));  // written and closed
  const int rewrite = open((dir + "old.map").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(rewrite, 0);
  EXPECT_TRUE(heldAfterReading(watch, dir, "old.map"));  // emptied on opening
  ASSERT_EQ(write(rewrite, "{", 1), 1);
  EXPECT_TRUE(heldAfterReading(watch, dir, "old.map"));
  close(rewrite);
  EXPECT_FALSE(heldAfterReading(watch, dir, "old.map"));
  const int made = open((dir + "new.map").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(made, 0);
  EXPECT_TRUE(heldAfterReading(watch, dir, "new.map"));  // made, nothing written yet
  close(made);
  EXPECT_FALSE(heldAfterReading(watch, dir, "new.map"));
  // Links made to a file are no file being written: no close would ever come for them.
  ASSERT_EQ(link((dir + "old.map").c_str(), (dir + "hard.map").c_str()), 0);
  ASSERT_EQ(symlink("old.map", (dir + "soft.map").c_str()), 0);
  EXPECT_FALSE(heldAfterReading(watch, dir, "hard.map"));
  EXPECT_FALSE(heldAfterReading(watch, dir, "soft.map"));
  // Removed while held: the name no longer names that file.
  const int gone = open((dir + "gone.map").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(gone, 0);
  EXPECT_TRUE(heldAfterReading(watch, dir, "gone.map"));
  ASSERT_EQ(unlink((dir + "gone.map").c_str()), 0);
  EXPECT_FALSE(heldAfterReading(watch, dir, "gone.map"));
  close(gone);
}

// A new watch of the same directory (a whole read) neither forgets a writer nor misses its close.
TEST_F(DirWatchTest, AWriterIsKnownAcrossANewWatchOfTheDirectoryUntilItsClose) {
  awaitContentWatch(watch);
  const int fd = open((dir + "hole.map").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "{", 1), 1);
  EXPECT_TRUE(heldAfterReading(watch, dir, "hole.map"));
  ASSERT_TRUE(startWatch(watch, dir));
  EXPECT_TRUE(heldForWriting(watch, "hole.map"));
  close(fd);  // before the new watch sees writes: only the old one can tell
  awaitContentWatch(watch);
  EXPECT_FALSE(heldAfterReading(watch, dir, "hole.map"));
  // Another directory's watch knows none of this one's writers.
  const int again = open((dir + "hole.map").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_EQ(write(again, "}", 1), 1);
  EXPECT_TRUE(heldAfterReading(watch, dir, "hole.map"));
  ScratchDir other;
  ASSERT_TRUE(startWatch(watch, other.path + "/"));
  EXPECT_FALSE(heldForWriting(watch, "hole.map"));
  close(again);
}

TEST_F(DirWatchTest, OnALocalDiskAnIdleWatchWakesNoOne) {
  EXPECT_TRUE(watch.eventsTrusted);
  EXPECT_EQ(keyWaitWithin(std::chrono::milliseconds(1300)), notWoken);
}

// The watched directory is levels/ in the scratch directory, which stands for its parent.
struct LevelDirWatchTest : testing::Test {
  ScratchDir scratch;
  std::string levels = scratch / "levels";
  std::string dir = levels + "/";
  DirWatch watch;
  std::vector<std::string> names;
  void SetUp() override {
    clearKeyQueue();
    ASSERT_EQ(mkdir(levels.c_str(), 0755), 0);
    ASSERT_TRUE(startWatch(watch, dir));
    awaitContentWatch(watch);
  }
  void TearDown() override { clearKeyQueue(); }
  // What a pass does when the watch is lost: reads the events, then watches the path afresh.
  bool lostAndWatchedAgain() {
    const bool lost = readChanges(watch, holdDirectory(dir), names) == WatchNews::Lost;
    return lost && startWatch(watch, dir);
  }
};

TEST_F(LevelDirWatchTest, TheDirectoryRenamedAwayAndMadeAgainWakesTheKeyWait) {
  ASSERT_EQ(std::rename(levels.c_str(), (scratch / "levels.old").c_str()), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Lost);
  EXPECT_FALSE(startWatch(watch, dir));  // nothing there to watch: its name in the parent is
  ASSERT_EQ(mkdir(levels.c_str(), 0755), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_TRUE(lostAndWatchedAgain());
  writeFile(dir + "new.map", "x");
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Changed);
}

// A parent missing too: the nearest ancestor that exists is watched for the first missing name.
TEST_F(LevelDirWatchTest, ADirectoryMadeWithItsParentWakesTheKeyWait) {
  const std::string deeper = dir + "holes/deep/";
  EXPECT_FALSE(startWatch(watch, deeper));
  ASSERT_EQ(mkdir((dir + "holes").c_str(), 0755), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_FALSE(startWatch(watch, deeper));
  ASSERT_EQ(mkdir(deeper.c_str(), 0755), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_TRUE(startWatch(watch, deeper));
}

TEST_F(LevelDirWatchTest, TheDirectorySwappedForALinkAndBackWakesTheKeyWait) {
  ScratchDir other;
  const std::string kept = scratch / "levels.old";
  ASSERT_EQ(std::rename(levels.c_str(), kept.c_str()), 0);
  ASSERT_EQ(symlink(other.path.c_str(), levels.c_str()), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_TRUE(lostAndWatchedAgain());
  // Back again: nothing happens in the other directory, only to the name levels.
  ASSERT_EQ(unlink(levels.c_str()), 0);
  ASSERT_EQ(std::rename(kept.c_str(), levels.c_str()), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_TRUE(lostAndWatchedAgain());
  // A link replaced by another in one rename.
  ASSERT_EQ(std::rename(levels.c_str(), kept.c_str()), 0);
  ASSERT_EQ(symlink(other.path.c_str(), (scratch / "link").c_str()), 0);
  ASSERT_EQ(std::rename((scratch / "link").c_str(), levels.c_str()), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_TRUE(lostAndWatchedAgain());
  // And back in one exchange, as a racing user swaps them.
  ASSERT_EQ(renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, levels.c_str(), RENAME_EXCHANGE), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Lost);
}

TEST_F(LevelDirWatchTest, OtherEntriesOfTheParentWakeNoOne) {
  writeFile(scratch / "notes.map", "x");
  ASSERT_EQ(mkdir((scratch / "levelsx").c_str(), 0755), 0);
  ASSERT_EQ(std::rename((scratch / "notes.map").c_str(), (scratch / "levels.map").c_str()), 0);
  EXPECT_EQ(keyWaitWithin(std::chrono::milliseconds(300)), notWoken);
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Unchanged);
}

// bindfs passes changes made in its source on without any event, as a share does.
TEST(DirWatchShareTest, ChangesWithoutEventsAreFoundByTheTimesAndLookedForEverySecond) {
  FuseShare share;
  SKIP_WITHOUT_FUSE(share);
  clearKeyQueue();
  const std::string dir = share.mount.path + "/";
  DirWatch watch;
  ASSERT_TRUE(startWatch(watch, dir));
  awaitContentWatch(watch);
  EXPECT_FALSE(watch.eventsTrusted);
  std::vector<std::string> names;
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Unchanged);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(3)), Key());
  writeFile(share.source / "new.map", "x");
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Lost);
  EXPECT_TRUE(names.empty());
  ASSERT_TRUE(startWatch(watch, dir));
  EXPECT_EQ(readChanges(watch, holdDirectory(dir), names), WatchNews::Unchanged);
  clearKeyQueue();
}
