#include "platform/listing/file_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

// Folds ASCII letters only; other bytes, such as those of UTF-8 letters, compare as they are.
static unsigned char foldCase(unsigned char c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// The literal tail of a pattern that is "*" and a tail, as "*.map" is: then the tail alone
// decides, and the general match is not needed.
static std::optional<std::string_view> literalTail(std::string_view pattern) {
  if (pattern.empty() || pattern[0] != '*') return std::nullopt;
  // A lone "*" leaves an empty tail, which every name ends with.
  const std::string_view tail = pattern.substr(1);
  if (tail.find_first_of("*?") != std::string_view::npos) return std::nullopt;
  return tail;
}

static bool endsWithFolded(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  const std::string_view end = name.substr(name.size() - tail.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (foldCase(end[i]) != foldCase(tail[i])) return false;
  }
  return true;
}

// On views, so that directory entries need no string of their own to be tested.
static bool matches(std::string_view pattern, std::string_view name) {
  if (const auto tail = literalTail(pattern)) return endsWithFolded(name, *tail);
  // "a*bc" on "abbc": the star first takes nothing, "b" matches, then "c" fails on the second "b";
  // the star takes one "b", matching resumes there and succeeds.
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

bool wildcardMatch(std::string_view pattern, std::string_view name) {
  return matches(pattern, name);
}

bool listedBefore(std::string_view a, std::string_view b) {
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char x = foldCase(a[i]), y = foldCase(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names differing only in case go by their bytes, "A.map" before "a.map", so only identical
  // names tie.
  return a < b;
}

bool entryAdmitted(int dirFd, const char* name, unsigned char type, HiddenFiles hidden,
                   bool* isLink) {
  if (isLink != nullptr) *isLink = false;
  // With hidden files wanted, "." and ".." get past this and are refused below as directories.
  if (name[0] == '.' && hidden == HiddenFiles::Skip) return false;
  struct stat info;
  if (type == DT_UNKNOWN) {
    if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;  // gone meanwhile
    if (S_ISREG(info.st_mode)) return true;
    if (!S_ISLNK(info.st_mode)) return false;
    type = DT_LNK;
  }
  // A regular file, directly or through a link; the type alone tells for most entries.
  if (type == DT_REG) return true;
  if (type != DT_LNK) return false;
  // Set before the target is looked at, so a link that leads nowhere is reported too.
  if (isLink != nullptr) *isLink = true;
  return fstatat(dirFd, name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

bool admittedIn(const HeldDir& dir, const std::string& name, HiddenFiles hidden) {
  return dir.fd >= 0 && entryAdmitted(dir.fd, name.c_str(), DT_UNKNOWN, hidden, nullptr);
}

void forEachNameIn(const HeldDir& dir, const std::string& namePattern, HiddenFiles hidden,
                   const std::function<bool(std::string_view)>& take) {
  // closedir closes the descriptor it was given, so the walk opens its own; that also starts at
  // the first entry and leaves dir.fd usable.
  const int listFd = dir.fd < 0 ? -1 : openat(dir.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* listing = listFd < 0 ? nullptr : fdopendir(listFd);
  if (listing == nullptr) {
    // fdopendir takes the descriptor over only when it succeeds.
    if (listFd >= 0) close(listFd);
    return;
  }
  while (const dirent* entry = readdir(listing)) {
    if (matches(namePattern, entry->d_name) &&
        entryAdmitted(dir.fd, entry->d_name, entry->d_type, hidden, nullptr) &&
        !take(entry->d_name)) {
      break;
    }
  }
  closedir(listing);
}
