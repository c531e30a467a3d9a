/*
 * Takes stamps of plain files, compares two of them and sets modification times, by path or by
 * name in a held directory. Anything but a plain file, a missing one included, gives the default
 * stamp with regular false. Both comparisons rely on that and take the earlier stamp first.
 */
#include "platform/files/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

static FileStamp stampOf(const struct stat& status) {
  FileStamp stamp;
  if (!S_ISREG(status.st_mode)) return stamp;
  stamp.regular = true;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modified = status.st_mtim;
  stamp.changed = status.st_ctim;
  return stamp;
}

// The file of that name in the directory, not through a link.
static FileStamp stampIn(int dirFd, const std::string& name) {
  struct stat status;
  const bool found = fstatat(dirFd, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
  return found ? stampOf(status) : FileStamp{};
}

FileStamp fileStampOf(const std::string& path) {
  return stampIn(AT_FDCWD, path);
}

FileStamp fileStampAt(const HeldDir& dir, const std::string& name) {
  // The check matters for an absolute name, which fstatat would look up whatever the descriptor.
  return dir.fd < 0 ? FileStamp{} : stampIn(dir.fd, name);
}

FileStamp targetStampOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? stampOf(status) : FileStamp{};
}

FileStamp targetStampAt(const HeldDir& dir, const std::string& name) {
  struct stat status;
  const bool found = dir.fd >= 0 && fstatat(dir.fd, name.c_str(), &status, 0) == 0;
  return found ? stampOf(status) : FileStamp{};
}

static bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool writtenSince(const FileStamp& before, const FileStamp& now) {
  // A file that is gone now was not written, whereas modifiedSince counts its going as a change.
  if (!now.regular) return false;
  if (!before.regular) return true;
  // The change time catches a rewrite of equal size whose modification time was put back; a mere
  // chmod counts too.
  return before.device != now.device || before.inode != now.inode || before.size != now.size ||
         !sameTime(before.modified, now.modified) || !sameTime(before.changed, now.changed);
}

bool modifiedSince(const FileStamp& before, const FileStamp& now) {
  // Two stamps without a plain file hold the same defaults and compare as unmodified below.
  if (before.regular != now.regular) return true;
  return before.device != now.device || before.inode != now.inode || before.size != now.size ||
         !sameTime(before.modified, now.modified);
}

// Leaves the access time alone and sets the nanoseconds to zero, so a stamp taken before differs
// afterwards even when the second is the same, unless its nanoseconds were zero already.
static bool setSecondsIn(int dirFd, const std::string& name, time_t seconds) {
  if (!stampIn(dirFd, name).regular) return false;
  // Should a link have taken the file's place since, its own time changes, never its target's.
  const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
  return utimensat(dirFd, name.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

bool setModifiedSeconds(const std::string& path, time_t seconds) {
  return setSecondsIn(AT_FDCWD, path, seconds);
}

bool setModifiedSecondsAt(const HeldDir& dir, const std::string& name, time_t seconds) {
  return dir.fd >= 0 && setSecondsIn(dir.fd, name, seconds);
}
