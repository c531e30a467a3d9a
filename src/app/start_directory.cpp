/*
 * Picks the directory the program starts in and makes it the working directory.
 * enterStartDirectory chooses between the two options; for the user configuration, userConfigDir
 * works out the path and enterUserConfigDir makes its parents, then makes and enters the last
 * component through the opened parent. Failures come back as false with a reason in error.
 */
#include "app/start_directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/enter_dir.h"
#include "platform/user_home.h"

namespace {

bool absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// Reads errno, so it must be called straight after the failed step, before another call can change
// it.
std::string failure(const std::string& what, const std::string& path) {
  return "cannot " + what + " '" + path + "': " + std::strerror(errno);
}

// mkdir -p: every missing component made private; links the user set up are followed.
bool makeParents(const std::string& dir, std::string& error) {
  // Starting at 1 skips the root slash: "/home/a/.config" gives "/home", "/home/a", then the whole
  // path when no slash is left. For "/" the first search already finds none.
  for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    // Components that exist already must count as success here, or the walk would stop at the
    // first one.
    if (!makeDirectory(part)) {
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
  const std::string base = absolute(home) ? std::string(home) : homeInPasswordDatabase();
  return base.empty() ? "" : base + "/.config/bakeUI";
}

bool enterUserConfigDir(const std::string& dir, std::string& error) {
  const size_t slash = dir.find_last_of('/');
  // The tests run in this order so that dir[0] is read only from a non-empty path and slash is a
  // real position once the path is known to be absolute. A trailing slash leaves no name to make.
  if (dir.empty() || dir[0] != '/' || slash + 1 == dir.size()) {
    error = "no usable configuration directory '" + dir + "' (set HOME or XDG_CONFIG_HOME)";
    return false;
  }
  // For "/bakeUI" the slash is at 0 and substr would give an empty parent.
  const std::string parent = slash == 0 ? "/" : dir.substr(0, slash);
  const std::string name = dir.substr(slash + 1);
  if (!makeParents(parent, error)) return false;
  // Held open so that making and entering the name both work in this same directory.
  const HeldDir parentDir = openDirectory(parent);
  if (parentDir.fd < 0) {
    error = failure("open the directory", parent);
    return false;
  }
  if (!makeDirectoryIn(parentDir, name)) {
    error = failure("make the directory", dir);
    return false;
  }
  // A link planted under bakeUI's own name is not followed to somewhere else.
  switch (enterDirectoryIn(parentDir, name)) {
    case Entering::Entered:
      return true;
    case Entering::IsLink:
      error = "'" + dir + "' is a link; bakeUI keeps its settings only in a directory of its own";
      return false;
    case Entering::CannotOpen:
      error = failure("open the directory", dir);
      return false;
    case Entering::CannotEnter:
      error = failure("enter the directory", dir);
      return false;
  }
  return false;
}

bool enterStartDirectory(const CommandLine& options, std::string& error) {
  // Takes precedence when both options are set. An empty path from userConfigDir is refused in
  // enterUserConfigDir.
  if (options.userConfig) {
    return enterUserConfigDir(userConfigDir(getenv("XDG_CONFIG_HOME"), getenv("HOME")), error);
  }
  if (options.directory.empty()) return true;
  if (!enterDirectory(options.directory)) {
    error = failure("start in the directory", options.directory);
    return false;
  }
  return true;
}
