#include "app/start_directory.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

bool absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

std::string passwordHome() {
  std::vector<char> buffer(16384);
  passwd entry;
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
    return "";
  }
  return absolute(found->pw_dir) ? found->pw_dir : "";
}

std::string failure(const std::string& what, const std::string& path) {
  return "cannot " + what + " '" + path + "': " + std::strerror(errno);
}

// mkdir -p: every missing component made private; links the user set up are followed.
bool makeParents(const std::string& dir, std::string& error) {
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = failure("make the directory", part);
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

}  // namespace

std::string userConfigDir(const char* xdgConfigHome, const char* home) {
  // A relative $XDG_CONFIG_HOME is invalid and ignored, as the base directory rules say.
  if (absolute(xdgConfigHome)) return std::string(xdgConfigHome) + "/bakeUI";
  const std::string base = absolute(home) ? std::string(home) : passwordHome();
  return base.empty() ? "" : base + "/.config/bakeUI";
}

bool enterUserConfigDir(const std::string& dir, std::string& error) {
  const size_t slash = dir.find_last_of('/');
  if (dir.empty() || dir[0] != '/' || slash + 1 == dir.size()) {
    error = "no usable configuration directory '" + dir + "' (set HOME or XDG_CONFIG_HOME)";
    return false;
  }
  const std::string parent = slash == 0 ? "/" : dir.substr(0, slash);
  const std::string name = dir.substr(slash + 1);
  if (!makeParents(parent, error)) return false;
  const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    error = failure("open the directory", parent);
    return false;
  }
  bool entered = false;
  if (mkdirat(parentFd, name.c_str(), 0700) != 0 && errno != EEXIST) {
    error = failure("make the directory", dir);
  } else {
    // O_NOFOLLOW: a link planted under bakeUI's own name is not followed to somewhere else.
    const int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      error = failure("open the directory", dir);
      struct stat info;
      if (fstatat(parentFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISLNK(info.st_mode)) {
        error = "'" + dir + "' is a link; bakeUI keeps its settings only in a directory of its own";
      }
    } else {
      entered = fchdir(fd) == 0;
      if (!entered) error = failure("enter the directory", dir);
      close(fd);
    }
  }
  close(parentFd);
  return entered;
}

bool enterStartDirectory(const CommandLine& options, std::string& error) {
  if (options.userConfig) {
    return enterUserConfigDir(userConfigDir(getenv("XDG_CONFIG_HOME"), getenv("HOME")), error);
  }
  if (options.directory.empty()) return true;
  if (chdir(options.directory.c_str()) != 0) {
    error = failure("start in the directory", options.directory);
    return false;
  }
  return true;
}
