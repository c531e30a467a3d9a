/*
 * Opens the directory again only to learn the errno, closing it at once on success; a path statAt
 * cannot look up gives 0.
 */
#include "platform/files/unreadable_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_status.h"

int whyNotReadable(const HeldDir& dir, const std::string& path) {
  FileStatus info;
  if (dir.fd < 0 || !statAt(dir, path, info, true) || info.kind != FileKind::Directory) return 0;
  const int fd = openat(dir.fd, path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}
