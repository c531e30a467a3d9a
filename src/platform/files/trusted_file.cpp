/*
 * Judges a file by who owns it and by who may change names in its directory, and opens it only
 * when both pass. The directory and the file are each read through a descriptor, and the
 * descriptor handed back is the very one that was judged.
 */
#include "platform/files/trusted_file.h"

#include <unistd.h>

#include "platform/files/open_file.h"

static constexpr uint32_t rootUser = 0;
static constexpr uint32_t othersMayWrite = 0022;  // the group's and everyone's write bits
static constexpr uint32_t stickyBit = 01000;

static bool trustedOwner(uint32_t owner, uint32_t user) {
  return owner == user || owner == rootUser;
}

// The first reason found is the one told, the file's owner before its directory.
std::string distrustOf(const FileStatus& dir, const FileStatus& file, uint32_t user) {
  const std::string you = " (you are user " + std::to_string(user) + ")";
  if (!trustedOwner(file.owner, user)) {
    return "belongs to user " + std::to_string(file.owner) + ", not to you" + you;
  }
  // The owner of a directory, sticky or not, may replace any name in it.
  if (!trustedOwner(dir.owner, user)) {
    return "is in a directory of user " + std::to_string(dir.owner) + you;
  }
  // Mode 0775 is refused, as 0775 & 0022 leaves 0020; 01777 passes by its sticky bit.
  if ((dir.permissions & othersMayWrite) != 0 && (dir.permissions & stickyBit) == 0) {
    return "is in a directory that other users may write to and that is not sticky";
  }
  return "";
}

int openTrustedAt(int dirFd, const std::string& name, std::string& refusal) {
  // With -1 returned, an empty refusal means the file could not be opened or is not regular.
  refusal.clear();
  FileStatus dir, file;
  if (!statusOfOpenFile(dirFd, dir)) return -1;
  const int fd = openForReadingAt(dirFd, name, true);
  if (fd < 0) return -1;
  if (!statusOfOpenFile(fd, file) || file.kind != FileKind::Regular) {
    closeDescriptor(fd);
    return -1;
  }
  refusal = distrustOf(dir, file, uint32_t(geteuid()));
  if (refusal.empty()) return fd;
  closeDescriptor(fd);
  return -1;
}
