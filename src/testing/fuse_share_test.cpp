#include "testing/fuse_share.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// A test that fails while it still holds a descriptor on the share must not leave it mounted.
TEST(FuseShareTest, AShareStillInUseIsNotLeftMounted) {
  std::string path;
  int held = -1;
  {
    FuseShare share;
    SKIP_WITHOUT_FUSE(share);
    path = share.mount.path;
    held = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
  }
  close(held);
  EXPECT_FALSE(runQuietly({"mountpoint", "-q", path})) << path << " is still mounted";
}
