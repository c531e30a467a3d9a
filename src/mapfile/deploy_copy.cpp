/*
 * Copies one file from a held directory into another. The source is opened and its status read
 * before the deploy directory is made, so a source that cannot be read leaves no new directory
 * behind. The deploy path is then walked through directory handles, and replaceWithCopy does the
 * copying. Every failure comes back as text, with the path already filled in.
 */
#include "mapfile/deploy_copy.h"

#include <cerrno>
#include <cstring>

#include "mapfile/safe_replace.h"
#include "platform/files/enter_dir.h"
#include "platform/files/open_file.h"

// The directory at path, each missing part of it made on the way.
static HeldDir holdMadeDirectory(const std::string& path) {
  HeldDir held = holdDirectory(path.starts_with("/") ? "/" : ".");
  for (size_t start = 0; held.fd >= 0 && start < path.size();) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    start = end + 1;
    // Doubled slashes and "." add no level: "a//b/./c" visits a, b and c.
    if (part.empty() || part == ".") continue;
    if (!makeDirectoryIn(held, part)) return HeldDir{};
    held = holdDirectoryAt(held, part);
  }
  return held;
}

static DeployResult failed(DeployResult result, const std::string& why) {
  result.failure = why;
  return result;
}

DeployResult deployCopy(const HeldDir& dir, const std::string& name, const std::string& deployDir) {
  DeployResult result;
  result.path = deployDir + (deployDir.ends_with("/") ? "" : "/") + name;
  const int fd = openForReadingAt(dir.fd, name, false);
  if (fd < 0 || !keepIfRegular(fd)) return failed(result, "the compiled file cannot be read");
  FileStatus info;
  if (!statusOfOpenFile(fd, info)) {
    closeDescriptor(fd);
    return failed(result, "the compiled file cannot be read");
  }
  const HeldDir target = holdMadeDirectory(deployDir);
  // Kept at once, since the copy and the close that follow may change errno before the message is
  // built.
  const int madeError = errno;
  const bool copied = target.fd >= 0 && replaceWithCopy(fd, info, target, name);
  const int copyError = errno;
  closeDescriptor(fd);
  if (target.fd < 0)
    return failed(result, "no directory: " + std::string(std::strerror(madeError)));
  // An errno of 0 would read as success, so EIO stands in for it.
  if (!copied) return failed(result, std::strerror(copyError != 0 ? copyError : EIO));
  return result;
}
