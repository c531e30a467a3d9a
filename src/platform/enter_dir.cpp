/*
 * Wraps the directory system calls and keeps errno from the call that failed across the clean-up
 * after it.
 */
#include "platform/enter_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool makeDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool makeDirectoryIn(const HeldDir& dir, const std::string& name) {
  return mkdirat(dir.fd, name.c_str(), 0700) == 0 || errno == EEXIST;
}

HeldDir openDirectory(const std::string& path) {
  return HeldDir(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

Entering enterDirectoryIn(const HeldDir& dir, const std::string& name) {
  const int fd = openat(dir.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int failure = errno;
    struct stat info;
    // O_NOFOLLOW makes the open fail on a link, so the name itself is examined to tell a link from
    // other failures.
    const bool link =
        fstatat(dir.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
    errno = failure;
    return link ? Entering::IsLink : Entering::CannotOpen;
  }
  // Entering through the descriptor reaches the directory that was opened, even if the name has
  // been replaced since.
  const bool entered = fchdir(fd) == 0;
  const int failure = errno;
  close(fd);
  errno = failure;
  return entered ? Entering::Entered : Entering::CannotEnter;
}

bool enterDirectory(const std::string& path) {
  return chdir(path.c_str()) == 0;
}
