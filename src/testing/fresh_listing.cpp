/*
 * Reads a directory with opendir and readdir, keeps the entries that pass both filters and sorts
 * them; an unusable pattern or unopenable directory gives an empty list.
 */
#include "testing/fresh_listing.h"

#include <dirent.h>

#include <algorithm>

#include "platform/files/path_helpers.h"

std::vector<std::string> freshListing(const std::string& pattern, HiddenFiles hidden) {
  std::vector<std::string> names;
  if (!usablePath(pattern)) return names;
  const size_t split = pattern.find_last_of("/\\");
  const std::string directory = split == std::string::npos ? "." : pattern.substr(0, split + 1);
  const std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return names;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (wildcardMatch(namePattern, entry->d_name) &&
        entryAdmitted(dirFd, entry->d_name, entry->d_type, hidden, nullptr)) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  // readdir promises no order, so listings compare equal only once sorted.
  std::sort(names.begin(), names.end(), listedBefore);
  return names;
}
