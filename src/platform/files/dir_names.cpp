/*
 * Wraps the system calls that make, link, rename and remove names relative to an open directory. A
 * file can be written without a name and then linked into place, or made under a temporary name
 * and renamed. Failures come back as results, with a flag for the cases where the caller can try
 * another name or another way.
 */
#include "platform/files/dir_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

const size_t longestNameInDir = NAME_MAX;

std::vector<std::string> namesInDir(int dirFd) {
  std::vector<std::string> names;
  // Opening "." anew gives the listing its own read position and a descriptor closedir may close,
  // so the caller's dirFd is untouched.
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
  if (listing == nullptr) {
    // A failed fdopendir does not take the descriptor over, so it is still ours to close.
    if (listFd >= 0) ::close(listFd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) names.push_back(entry->d_name);
  ::closedir(listing);
  return names;
}

int createNewFileAt(int dirFd, const std::string& name, unsigned mode, bool& nameTaken) {
  const int fd =
      ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  nameTaken = fd < 0 && errno == EEXIST;
  return fd;
}

// Process-wide: a test switch that every thread writing a file must see.
static std::atomic<bool> namedTempFiles{false};

void useNamedTempFiles(bool named) {
  namedTempFiles = named;
}

int createUnnamedFileIn(int dirFd, unsigned mode, bool& unsupported) {
  if (namedTempFiles) {
    unsupported = true;
    return -1;
  }
  const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  // Kernels and file systems without O_TMPFILE answer with different errors. Others, such as a
  // full disk, leave unsupported false.
  unsupported = fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL);
  return fd;
}

bool linkOpenFileAt(int fd, int dirFd, const std::string& name, bool& nameTaken) {
  nameTaken = false;
  if (::linkat(fd, "", dirFd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) {
    nameTaken = true;
    return false;
  }
  // Without the privilege AT_EMPTY_PATH needs, the descriptor's name in /proc does the same.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // The /proc entry is itself a link; without AT_SYMLINK_FOLLOW the call would try to link that
  // entry instead of the open file.
  if (::linkat(AT_FDCWD, self.c_str(), dirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  nameTaken = errno == EEXIST;
  return false;
}

bool renameInDir(int dirFd, const std::string& from, const std::string& to) {
  return ::renameat(dirFd, from.c_str(), dirFd, to.c_str()) == 0;
}

bool removeNameIn(int dirFd, const std::string& name) {
  return ::unlinkat(dirFd, name.c_str(), 0) == 0;
}

void syncDirectory(int dirFd) {
  ::fsync(dirFd);
}
