#include "platform/files/free_space.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

bool noBlockLeftFor(const HeldDir& dir, const std::string& name) {
  if (dir.fd < 0) return false;
  // A path descriptor: nothing is opened for reading, so a FIFO or device cannot hold us.
  const int fd = openat(dir.fd, name.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) return false;
  struct statvfs info;
  const bool known = fstatvfs(fd, &info) == 0;
  close(fd);
  // Some file systems (shares, FUSE) report no blocks at all: that says nothing of room.
  return known && info.f_blocks > 0 && info.f_bavail == 0;
}
