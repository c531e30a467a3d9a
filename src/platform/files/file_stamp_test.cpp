/*
 * Checks which changes to a file on disk show up when two stamps of it are compared. The tests
 * stamp a file in a scratch directory, change it, stamp it again and ask writtenSince or
 * modifiedSince about the pair. The first is asked about the name itself, the second about what a
 * link leads to. Setting a time is tried on a link and on a plain file.
 */
#include "platform/files/file_stamp.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"

TEST(FileStamp, AnyRewriteOrReplacementCountsAsWritten) {
  ScratchDir dir;
  const std::string path = dir / "a.sol";
  const FileStamp missing = fileStampOf(path);
  EXPECT_FALSE(missing.regular);
  EXPECT_FALSE(writtenSince(missing, fileStampOf(path)));
  writeFile(path, "SOL\n", 1000000);
  const FileStamp first = fileStampOf(path);
  EXPECT_TRUE(writtenSince(missing, first));
  EXPECT_FALSE(writtenSince(first, fileStampOf(path)));
  struct Change {
    const char* name;
    void (*apply)(const std::string& path);
  };
  const Change changes[] = {
      {"the same size and time, another file renamed over it",
       [](const std::string& p) {
         // Size and modification time stay at 4 bytes and second 1000000, so the other inode
         // brought by the rename has to be enough.
         writeFile(p + ".new", "SOL\n", 1000000);
         ASSERT_EQ(std::rename((p + ".new").c_str(), p.c_str()), 0);
       }},
      {"rewritten in place, its size and time kept",
       [](const std::string& p) { writeFile(p, "LOS\n", 1000000); }},
      {"the same bytes, a new time", [](const std::string& p) { setFileTime(p, 1000000, 5); }},
  };
  for (const Change& change : changes) {
    // The changes pile up on one file, so each is measured from a stamp taken just before it.
    const FileStamp before = fileStampOf(path);
    change.apply(path);
    EXPECT_TRUE(writtenSince(before, fileStampOf(path))) << change.name;
  }
  unlink(path.c_str());
  EXPECT_FALSE(writtenSince(first, fileStampOf(path)));  // gone: nothing to set back
}

TEST(FileStamp, SettingTheTimeNeverGoesThroughALink) {
  ScratchDir dir;
  const std::string target = dir / "elsewhere", link = dir / "a.sol", plain = dir / "b.sol";
  writeFile(target, "theirs\n", 2000000);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(fileStampOf(link).regular);
  // The target belongs to this user and could be changed, so only the rule about links can make
  // this fail.
  EXPECT_FALSE(setModifiedSeconds(link, 1000));
  struct stat status;
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtime, 2000000);
  writeFile(plain, "ours\n", 2000000);
  EXPECT_TRUE(setModifiedSeconds(plain, 1000));
  ASSERT_EQ(stat(plain.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtime, 1000);
}

// What watching takes for a save: a time to the nanosecond, a size, another file; not a mode.
TEST(FileStamp, ModifiedSinceTellsNanosecondsAndFollowsLinks) {
  ScratchDir dir;
  const std::string map = dir / "a.map", link = dir / "link.map";
  writeFile(map, "{\n}\n", 1000000, 100);
  ASSERT_EQ(symlink("a.map", link.c_str()), 0);
  const FileStamp first = targetStampOf(link);
  ASSERT_TRUE(first.regular);
  EXPECT_FALSE(modifiedSince(first, targetStampOf(map)));
  // A new mode moves the status change time but neither the size nor the modification time.
  ASSERT_EQ(chmod(map.c_str(), 0600), 0);
  EXPECT_FALSE(modifiedSince(first, targetStampOf(link)));
  setFileTime(map, 1000000, 200);
  const FileStamp second = targetStampOf(link);
  EXPECT_TRUE(modifiedSince(first, second));
  // Five bytes instead of four with the time kept at 200 nanoseconds: the size has to tell.
  writeFile(map, "{\n}\n\n", 1000000, 200);
  EXPECT_TRUE(modifiedSince(second, targetStampOf(link)));
  // The link stays and now dangles; a file that is gone counts as modified.
  unlink(map.c_str());
  EXPECT_TRUE(modifiedSince(second, targetStampOf(link)));
}
