#include "platform/listing/subdirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/path_helpers.h"
#include "platform/listing/file_listing.h"

static bool isRealDirectory(int dirFd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat info;
  return fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

std::vector<std::string> subdirectoriesOf(const std::string& dir, const std::string& pattern,
                                          size_t entriesRead, int* readError) {
  std::vector<std::string> names;
  if (readError != nullptr) *readError = 0;
  if (!usablePath(dir)) return names;
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) {
    if (readError != nullptr) *readError = errno;
    return names;
  }
  const int dirFd = dirfd(listing);
  for (size_t read = 0; read < entriesRead; ++read) {
    errno = 0;
    const dirent* entry = readdir(listing);
    if (entry == nullptr) {
      if (errno != 0 && readError != nullptr) *readError = errno;  // cut short: not all was read
      break;
    }
    if (entry->d_name[0] == '.' || !wildcardMatch(pattern, entry->d_name)) continue;
    if (isRealDirectory(dirFd, *entry)) names.emplace_back(entry->d_name);
  }
  closedir(listing);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return listedBefore(a, b); });
  return names;
}
