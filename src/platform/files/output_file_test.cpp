/*
 * Runs openEmptyOutput against different things standing at the output name, once with each link
 * policy. A case plants its obstacle beside a file called outside; the test then compares whether
 * a descriptor came back, writes through it and checks both files.
 */
#include "platform/files/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"

// What stands at the name, and what each policy makes of it; the file outside never changes.
TEST(OutputFile, NeverWritesThroughALinkNorCutsAFileWithAnotherName) {
  const struct {
    const char* name;
    // Gets the output name first and then the outside file, which the link cases point to.
    std::function<void(const std::string& at, const std::string& outside)> plant;
    bool opensRefusing;   // LinkAtName::Refuse
    bool opensReplacing;  // LinkAtName::Replace
  } cases[] = {
      {"nothing", [](auto&, auto&) {}, true, true},
      {"a file of its own", [](auto& at, auto&) { writeFile(at, "old\n"); }, true, true},
      {"a link", [](auto& at, auto& o) { (void)!symlink(o.c_str(), at.c_str()); }, false, true},
      {"a dangling link",
       [](auto& at, auto& o) { (void)!symlink((o + ".missing").c_str(), at.c_str()); }, false,
       true},
      {"a hard link", [](auto& at, auto& o) { (void)!link(o.c_str(), at.c_str()); }, false, true},
      {"a FIFO", [](auto& at, auto&) { mkfifo(at.c_str(), 0644); }, false, false},
      {"a directory", [](auto& at, auto&) { mkdir(at.c_str(), 0755); }, false, false},
  };
  for (const auto& c : cases) {
    for (const LinkAtName policy : {LinkAtName::Refuse, LinkAtName::Replace}) {
      SCOPED_TRACE(std::string(c.name) +
                   (policy == LinkAtName::Refuse ? ", refused" : ", replaced"));
      // Replace removes links, so each policy needs a directory of its own with the obstacle
      // planted anew.
      ScratchDir dir;
      const std::string at = dir / "out", outside = dir / "outside";
      // The time lies far in the past, so cutting or rewriting the file would show even if its
      // bytes came out the same.
      writeFile(outside, "outside\n", 1500000000);
      c.plant(at, outside);
      const int fd = openEmptyOutput(at, policy);
      const bool opens = policy == LinkAtName::Refuse ? c.opensRefusing : c.opensReplacing;
      EXPECT_EQ(fd >= 0, opens);
      if (fd >= 0) {
        EXPECT_EQ(write(fd, "new\n", 4), 4);
        close(fd);
        struct stat info;
        // lstat does not follow a link, so one still standing at the name would be seen here.
        ASSERT_EQ(lstat(at.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode) && info.st_nlink == 1);
        EXPECT_EQ(readFile(at), "new\n");
      }
      EXPECT_EQ(readFile(outside), "outside\n");
      struct stat info;
      ASSERT_EQ(stat(outside.c_str(), &info), 0);
      EXPECT_EQ(info.st_mtime, 1500000000);
      // Creating the output through the dangling link would have made this file.
      EXPECT_FALSE(pathExists(outside + ".missing"));
    }
  }
}
