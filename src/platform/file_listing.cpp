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

bool listedBefore(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = foldCase(a[i]), y = foldCase(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

static uint32_t attributesOfMode(mode_t mode) {
  if (S_ISDIR(mode)) return attrDirectory | ((mode & S_IWUSR) ? 0 : attrReadOnly);
  if (S_ISREG(mode)) return attrArchive | ((mode & S_IWUSR) ? 0 : attrReadOnly);
  return attrSystem;
}

// What the entry's type alone tells; the read-only bit needs the mode and is left out here.
static bool typeTells(unsigned char type, uint32_t& attributes) {
  switch (type) {
    case DT_REG:
      attributes = attrArchive;
      return true;
    case DT_DIR:
      attributes = attrDirectory;
      return true;
    case DT_FIFO:
    case DT_SOCK:
    case DT_CHR:
    case DT_BLK:
      attributes = attrSystem;
      return true;
    default:
      return false;  // a link or an unknown type: only stat knows
  }
}

// Every attribute the entry has must be in the mask; archive counts only beside directories.
static bool admitted(uint32_t attributes, uint32_t mask) {
  uint32_t considered = attrReadOnly | attrHidden | attrSystem | attrDirectory;
  if (mask & attrDirectory) considered |= attrArchive;
  return (attributes & considered & ~mask) == 0;
}

// Attributes through stat, following links; a link that leads nowhere is a system entry.
static bool statAttributes(int dirFd, const char* name, uint32_t& attributes) {
  struct stat info;
  if (fstatat(dirFd, name, &info, 0) == 0) {
    attributes = attributesOfMode(info.st_mode);
    return true;
  }
  if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;  // gone meanwhile
  attributes = attrSystem;
  return true;
}

// The entry's type as readdir would give it, from lstat; false when it is gone.
static bool typeOfEntry(int dirFd, const char* name, unsigned char& type) {
  struct stat info;
  if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (S_ISREG(info.st_mode))
    type = DT_REG;
  else if (S_ISDIR(info.st_mode))
    type = DT_DIR;
  else if (S_ISLNK(info.st_mode))
    type = DT_LNK;
  else
    type = DT_FIFO;  // any other kind is a system entry
  return true;
}

bool entryAdmitted(int dirFd, const char* name, unsigned char type, uint32_t mask, bool* isLink) {
  const uint32_t hidden = name[0] == '.' ? attrHidden : 0;
  if (!admitted(hidden, mask)) return false;
  if (type == DT_UNKNOWN && !typeOfEntry(dirFd, name, type)) return false;
  if (isLink != nullptr) *isLink = type == DT_LNK;
  uint32_t attributes = 0;
  if (typeTells(type, attributes)) {
    if (!admitted(attributes, mask)) return false;
    // Only a mask without the read-only bit needs the mode; the usual masks have it.
    if ((mask & attrReadOnly) || attributes == attrSystem) return true;
  }
  return statAttributes(dirFd, name, attributes) && admitted(attributes, mask);
}

static void readListing(const std::string& pattern, uint32_t mask) {
  if (!usablePath(pattern)) return;
  const size_t split = pattern.find_last_of("/\\");
  const std::string directory = split == std::string::npos ? "." : pattern.substr(0, split + 1);
  const std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (matches(namePattern, entry->d_name) &&
        entryAdmitted(dirFd, entry->d_name, entry->d_type, mask, nullptr)) {
      listedNames.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  std::sort(listedNames.begin(), listedNames.end(), listedBefore);
}

std::string listFiles(const std::string& pattern, uint32_t mask) {
  if (!pattern.empty()) {
    listedNames.clear();
    nextListed = 0;
    readListing(pattern, mask);
  }
  if (nextListed >= listedNames.size()) {
    std::vector<std::string>().swap(listedNames);  // finished: give the memory back
    nextListed = 0;
    return "";
  }
  return std::move(listedNames[nextListed++]);
}
