/*
 * Both lookups fill a local stat record first and convert it to a FileStatus only after the system
 * call succeeds, so a failed call leaves the caller's status as it was.
 */
#include "platform/file_status.h"

#include <fcntl.h>
#include <sys/stat.h>

static FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Directory;
  if (S_ISLNK(mode)) return FileKind::Link;
  return FileKind::Other;
}

static FileStatus statusOf(const struct stat& info) {
  FileStatus status;
  status.kind = kindOf(info.st_mode);
  status.device = info.st_dev;
  status.inode = info.st_ino;
  status.size = info.st_size;
  status.owner = info.st_uid;
  status.group = info.st_gid;
  // The mask drops the file type, which kind already carries: a regular file's mode 0104640
  // becomes 04640.
  status.permissions = info.st_mode & 07777;
  status.modified = info.st_mtim;
  status.changed = info.st_ctim;
  return status;
}

bool statusOfOpenFile(int fd, FileStatus& status) {
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return false;
  status = statusOf(info);
  return true;
}

bool statusAt(int dirFd, const std::string& name, FileStatus& status, bool follow) {
  struct stat info;
  // With follow set, a link whose target is missing fails here; without it, the link itself is
  // reported.
  if (fstatat(dirFd, name.c_str(), &info, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return false;
  status = statusOf(info);
  return true;
}
