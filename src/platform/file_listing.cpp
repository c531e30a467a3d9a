// Wildcard listings of one directory, read whole and sorted when a listing starts.
#include "platform/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/path_helpers.h"

static std::vector<std::string> listedNames;
static size_t nextListed = 0;

static unsigned char foldCase(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// On views, so that directory entries need no string of their own to be tested.
static bool matches(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0;
  size_t starAt = std::string_view::npos, resumeAt = 0;  // last "*" seen and where its run ends
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || foldCase(pattern[p]) == foldCase(name[n]))) {
      ++p, ++n;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;  // let the last "*" take one more character
      n = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool wildcardMatch(const std::string& pattern, const std::string& name) {
  return matches(pattern, name);
}

// Case-insensitive order, bytewise among names that differ only in case.
static bool listedBefore(const std::string& a, const std::string& b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = foldCase(a[i]), y = foldCase(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// A regular file, directly or through a link; the type alone tells for most entries.
static bool isRegularFile(int dirFd, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info;
  return fstatat(dirFd, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

static bool entryAdmitted(int dirFd, const dirent& entry, HiddenFiles hidden) {
  if (entry.d_name[0] == '.' && hidden == HiddenFiles::Skip) return false;
  return isRegularFile(dirFd, entry);
}

static void readListing(const std::string& pattern, HiddenFiles hidden) {
  if (!usablePath(pattern)) return;
  const size_t split = pattern.find_last_of("/\\");
  const std::string directory = split == std::string::npos ? "." : pattern.substr(0, split + 1);
  const std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (matches(namePattern, entry->d_name) && entryAdmitted(dirFd, *entry, hidden)) {
      listedNames.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  std::sort(listedNames.begin(), listedNames.end(), listedBefore);
}

std::string listFiles(const std::string& pattern, HiddenFiles hidden) {
  if (!pattern.empty()) {
    listedNames.clear();
    nextListed = 0;
    readListing(pattern, hidden);
  }
  if (nextListed >= listedNames.size()) {
    std::vector<std::string>().swap(listedNames);  // finished: give the memory back
    nextListed = 0;
    return "";
  }
  return std::move(listedNames[nextListed++]);
}
