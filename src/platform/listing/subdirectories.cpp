/*
 * Lists the names in a held directory that may be directories, sorted by listedBefore. Each entry
 * passes the cheap name tests first, and mayBeDirectory costs a stat only where readdir gave no
 * type.
 */
#include "platform/listing/subdirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/listing/file_listing.h"

static constexpr size_t askEvery = 4096;  // entries between two questions to keepGoing

static bool mayBeDirectory(int dirFd, const dirent& entry) {
  if (entry.d_type == DT_DIR || entry.d_type == DT_LNK) return true;
  if (entry.d_type != DT_UNKNOWN) return false;
  struct stat info;
  return fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         (S_ISDIR(info.st_mode) || S_ISLNK(info.st_mode));
}

std::vector<std::string> subdirectoriesIn(const HeldDir& dir, const std::string& pattern,
                                          const std::function<bool(size_t read)>& keepGoing) {
  std::vector<std::string> names;
  // Opening "." gives the listing a read position of its own; a dup would share the one of dir.fd,
  // and closedir would still leave it moved.
  const int listFd = dir.fd < 0 ? -1 : openat(dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listFd < 0 ? nullptr : fdopendir(listFd);
  if (listing == nullptr) {
    // fdopendir owns the descriptor only when it succeeds.
    if (listFd >= 0) close(listFd);
    return names;
  }
  size_t read = 0;
  while (const dirent* entry = readdir(listing)) {
    // The count includes hidden and unmatched entries; on false the 4096th entry itself is
    // dropped.
    if (++read % askEvery == 0 && keepGoing && !keepGoing(read)) break;
    if (entry->d_name[0] == '.' || !wildcardMatch(pattern, entry->d_name)) continue;
    if (mayBeDirectory(dir.fd, *entry)) names.emplace_back(entry->d_name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return listedBefore(a, b); });
  return names;
}
