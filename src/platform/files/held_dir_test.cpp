/*
 * Tests when keepHolding may leave a held directory as it is and when it has to open the path
 * again. Each case builds game/levels in a fresh scratch directory, holds it, changes something on
 * disk and holds it again. The descriptor number and inode then show whether the first hold
 * stayed.
 */
#include "platform/files/held_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "testing/scratch_dir.h"

// What the path comes to lead to between two holds, and whether the first hold may stay.
struct HoldAgainCase {
  const char* name;
  std::function<void(const std::string& levels, const std::string& scratch)> change;
  // False as well when nothing is held afterwards, since the descriptor is then -1.
  bool keptAsItWas;
  bool heldAtAll;
};

TEST(KeepHolding, KeepsTheDirectoryOnlyWhileThePathLeadsToIt) {
  const HoldAgainCase cases[] = {
      {"unchanged", [](const std::string&, const std::string&) {}, true, true},
      {"renamed away and made again",
       [](const std::string& levels, const std::string& scratch) {
         // The old directory is moved rather than removed, so it still exists and the new one
         // cannot get the same inode.
         ASSERT_EQ(std::rename(levels.c_str(), (scratch + "/old").c_str()), 0);
         ASSERT_EQ(mkdir(levels.c_str(), 0755), 0);
       },
       false, true},
      {"a parent swapped for a link elsewhere",
       [](const std::string&, const std::string& scratch) {
         ASSERT_EQ(std::rename((scratch + "/game").c_str(), (scratch + "/away").c_str()), 0);
         ASSERT_EQ(mkdir((scratch + "/other").c_str(), 0755), 0);
         ASSERT_EQ(mkdir((scratch + "/other/levels").c_str(), 0755), 0);
         // This user makes the link, so the walk follows it to the other levels directory.
         ASSERT_EQ(symlink("other", (scratch + "/game").c_str()), 0);
       },
       false, true},
      {"a parent renamed, the path then through a link to it",
       [](const std::string&, const std::string& scratch) {
         ASSERT_EQ(std::rename((scratch + "/game").c_str(), (scratch + "/away").c_str()), 0);
         // Renaming the parent leaves the inode and change time of levels alone, so the new way
         // through the link changes nothing.
         ASSERT_EQ(symlink("away", (scratch + "/game").c_str()), 0);
       },
       true, true},
      {"its mode changed, so that it is judged anew",
       [](const std::string& levels, const std::string&) {
         // The inode stays, but the change time moves, and that alone has to bring a new
         // descriptor.
         ASSERT_EQ(chmod(levels.c_str(), 0700), 0);
       },
       false, true},
      {"removed",
       [](const std::string& levels, const std::string&) { ASSERT_EQ(rmdir(levels.c_str()), 0); },
       false, false},
  };
  for (const HoldAgainCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    const std::string levels = scratch / "game/levels";
    ASSERT_EQ(mkdir((scratch / "game").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(levels.c_str(), 0755), 0);
    HeldDir held;
    keepHolding(held, levels + "/");
    ASSERT_GE(held.fd, 0);
    const int fd = held.fd;
    const ino_t inode = held.inode;
    c.change(levels, scratch.path);
    keepHolding(held, levels + "/");
    EXPECT_EQ(held.fd >= 0, c.heldAtAll);
    // keepHolding opens the new directory before the old descriptor is closed, so an equal number
    // means that it was not opened again.
    EXPECT_EQ(held.fd == fd && held.inode == inode, c.keptAsItWas);
    if (!c.heldAtAll) continue;
    struct stat now;
    ASSERT_EQ(stat(levels.c_str(), &now), 0);
    EXPECT_EQ(held.inode, now.st_ino);  // whatever happened, the hold is what the path leads to
  }
}
