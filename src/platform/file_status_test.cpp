/*
 * Checks status lookups and directory name operations against real files in a scratch directory.
 * The first test builds one entry of each kind, looks them up by name through a held directory,
 * then compares a lookup by name with one through an open descriptor. The second runs as one
 * sequence in which each step depends on the names left by those before it.
 */
#include "platform/file_status.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dir_names.h"
#include "platform/held_dir.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"

TEST(FileStatus, TellsTheKindsApartAndFollowsALinkOnlyWhenAsked) {
  ScratchDir dir;
  writeFile(dir / "map.sol", "SOL\r\n");
  // The set-user-ID bit is there so that the permissions check below fails if the mask keeps only
  // the lower nine bits.
  ASSERT_EQ(::chmod((dir / "map.sol").c_str(), 04640), 0);
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  ASSERT_EQ(::symlink("map.sol", (dir / "link.sol").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  const HeldDir held = holdDirectory(dir.path);
  struct Case {
    const char* name;
    bool follow;
    FileKind kind;
  };
  const Case cases[] = {
      {"map.sol", false, FileKind::Regular}, {"sub", false, FileKind::Directory},
      {"link.sol", false, FileKind::Link},   {"link.sol", true, FileKind::Regular},
      {"fifo", false, FileKind::Other},
  };
  for (const Case& c : cases) {
    FileStatus status;
    ASSERT_TRUE(statAt(held, c.name, status, c.follow)) << c.name;
    EXPECT_EQ(status.kind, c.kind) << c.name << (c.follow ? " followed" : "");
  }
  FileStatus missing;
  EXPECT_FALSE(statAt(held, "none.sol", missing, true));

  FileStatus named, open;
  ASSERT_TRUE(statAt(held, "map.sol", named, false));
  const int fd = ::open((dir / "map.sol").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(statusOfOpenFile(fd, open));
  ::close(fd);
  // "SOL\r\n" is five bytes, so a size of 5 also shows that the line ending was stored unchanged.
  EXPECT_EQ(open.size, 5);
  EXPECT_EQ(open.permissions, 04640u);
  EXPECT_EQ(open.owner, ::geteuid());
  EXPECT_EQ(open.device, named.device);
  EXPECT_EQ(open.inode, named.inode);
  EXPECT_FALSE(statusOfOpenFile(-1, open));
}

TEST(DirNames, ANameAlreadyThereIsToldApartFromOtherFailures) {
  ScratchDir dir;
  writeFile(dir / "taken", "x");
  const HeldDir held = holdDirectory(dir.path);
  bool taken = false;
  EXPECT_LT(createNewFileAt(held.fd, "taken", 0600, taken), 0);
  EXPECT_TRUE(taken);
  // This fails because the directory "no" does not exist. taken is still true from the call
  // before, so the next check proves that it is reset.
  EXPECT_LT(createNewFileAt(held.fd, "no/such", 0600, taken), 0);
  EXPECT_FALSE(taken);
  const int fd = createNewFileAt(held.fd, "new", 0600, taken);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(linkOpenFileAt(fd, held.fd, "taken", taken));
  EXPECT_TRUE(taken);
  EXPECT_TRUE(linkOpenFileAt(fd, held.fd, "second", taken));
  ::close(fd);
  // readdir promises no order, so the names are sorted before comparing.
  std::vector<std::string> names = namesInDir(held.fd);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "new", "second", "taken"}));
  // "second" and "new" are one file, while "taken" is another, so this really replaces the old
  // file. Renaming between two links of the same file would do nothing and leave both names.
  EXPECT_TRUE(renameInDir(held.fd, "second", "taken"));
  EXPECT_TRUE(removeNameIn(held.fd, "taken"));
  EXPECT_FALSE(removeNameIn(held.fd, "taken"));
  EXPECT_TRUE(namesInDir(-1).empty());
}
