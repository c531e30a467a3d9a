#include "platform/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/path_helpers.h"

// Without O_NONBLOCK a FIFO of the name would hold the program until someone reads it.
static constexpr int outputFlags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

static int openRetrying(int dirFd, const std::string& path, int flags) {
  int fd;
  do {
    fd = ::openat(dirFd, path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

static bool isLink(int dirFd, const std::string& path) {
  struct stat info;
  return ::fstatat(dirFd, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

static bool hasOtherNames(int fd) {
  struct stat info;
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1;
}

// Cut only once the descriptor shows a regular file of one name: another name would change too.
static int emptied(int fd) {
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
      ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

int openEmptyOutput(const std::string& path, LinkAtName link) {
  return openEmptyOutputAt(AT_FDCWD, path, link);
}

int openEmptyOutputAt(int dirFd, const std::string& path, LinkAtName link) {
  if (!usablePath(path)) return -1;
  // Another process may make or remove the name between two tries; a few tries settle it.
  for (int attempt = 0; attempt < 4; ++attempt) {
    int fd = openRetrying(dirFd, path, outputFlags);
    if (fd < 0 && errno == ENOENT) fd = openRetrying(dirFd, path, outputFlags | O_CREAT | O_EXCL);
    if (fd >= 0 && link == LinkAtName::Replace && hasOtherNames(fd)) {
      ::close(fd);  // a hard link is a link too: this name is given a file of its own
      if (::unlinkat(dirFd, path.c_str(), 0) != 0) return -1;
      continue;
    }
    if (fd >= 0) return emptied(fd);
    if (errno == EEXIST) continue;
    if (errno != ELOOP || link == LinkAtName::Refuse || !isLink(dirFd, path)) return -1;
    if (::unlinkat(dirFd, path.c_str(), 0) != 0) return -1;
  }
  return -1;
}
