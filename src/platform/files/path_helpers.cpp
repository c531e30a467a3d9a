// Path helpers on POSIX system calls.
#include "platform/files/path_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

bool usablePath(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

bool fileExists(const std::string& path) {
  if (!usablePath(path)) return false;
  // Only regular files: callers go on to read them, and a FIFO or device would hang or mislead.
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void deleteFile(const std::string& path) {
  if (usablePath(path)) unlink(path.c_str());
}

static int renameNoReplace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  return static_cast<int>(syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 1u));
#endif
}

bool renameFile(const std::string& from, const std::string& to) {
  if (!usablePath(from) || !usablePath(to)) return false;
  if (renameNoReplace(from.c_str(), to.c_str()) == 0) return true;
  // Only a file system that cannot rename without replacing gets the link fallback.
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (link(from.c_str(), to.c_str()) != 0) return false;
  if (unlink(from.c_str()) == 0) return true;
  unlink(to.c_str());  // leave things as they were rather than with two names
  return false;
}

bool changeDir(const std::string& path) {
  return usablePath(path) && chdir(path.c_str()) == 0;
}

std::string workingDirectory() {
  std::string path(256, '\0');
  while (getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return "";
    path.resize(path.size() * 2);
  }
  path.resize(path.find('\0'));
  return path;
}
