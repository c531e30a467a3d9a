#include "platform/kept_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/file_listing.h"

static unsigned char folded(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u + 32 : u;
}

static std::string directoryPath(const std::string& directory) {
  return directory.empty() ? "." : directory;
}

std::string_view listedNameAt(const KeptListing& listing, size_t position) {
  return std::string_view(listing.names.data() + listing.order[position].at);
}

// Eight folded bytes of the name from the key offset on, the first the most significant; a
// shorter name is padded with zeros, which sorts it first as the listing order wants.
static uint64_t sortKey(std::string_view name, size_t offset) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    const size_t at = offset + i;
    key = key << 8 | (at < name.size() ? folded(name[at]) : 0);
  }
  return key;
}

static bool placedBefore(const KeptListing& listing, const ListedName& a, const ListedName& b) {
  if (a.key != b.key) return a.key < b.key;
  return listedBefore(listing.names.data() + a.at, listing.names.data() + b.at);
}

// The shortest folded prefix any two names share: what the keys can leave out.
static void chooseKeyOffset(KeptListing& listing) {
  listing.keyOffset = 0;
  listing.keyPrefix.clear();
  if (listing.order.empty()) return;
  std::string_view first = listedNameAt(listing, 0);
  size_t shared = first.size();
  for (size_t i = 1; i < listing.order.size() && shared > 0; ++i) {
    std::string_view name = listedNameAt(listing, i);
    size_t same = 0;
    while (same < shared && same < name.size() && folded(name[same]) == folded(first[same])) ++same;
    shared = same;
  }
  listing.keyOffset = shared;
  for (size_t i = 0; i < shared; ++i) listing.keyPrefix += char(folded(first[i]));
}

static void sortListing(KeptListing& listing) {
  chooseKeyOffset(listing);
  for (ListedName& entry : listing.order) {
    entry.key = sortKey(listing.names.data() + entry.at, listing.keyOffset);
  }
  std::sort(listing.order.begin(), listing.order.end(),
            [&](const ListedName& a, const ListedName& b) { return placedBefore(listing, a, b); });
}

static void addName(KeptListing& listing, std::string_view name) {
  listing.order.push_back({0, uint32_t(listing.names.size())});
  listing.names.append(name);
  listing.names.push_back('\0');
}

static void readWhole(KeptListing& listing) {
  ++listing.wholeReads;
  listing.names.clear();
  listing.order.clear();
  listing.unusedBytes = 0;
  listing.followsLinks = false;
  // The watch before the read: whatever changes while it runs is in the next events.
  listing.current = startWatch(listing.watch, listing.directory);
  DIR* dir = opendir(directoryPath(listing.directory).c_str());
  if (dir == nullptr) {
    sortListing(listing);
    return;
  }
  const int dirFd = dirfd(dir);
  while (const dirent* entry = readdir(dir)) {
    if (!wildcardMatch(listing.namePattern, entry->d_name)) continue;
    bool isLink = false;
    if (!entryAdmitted(dirFd, entry->d_name, entry->d_type, listing.hidden, &isLink)) continue;
    if (isLink) listing.followsLinks = true;
    addName(listing, entry->d_name);
  }
  closedir(dir);
  sortListing(listing);
}

static bool startsWithKeyPrefix(const KeptListing& listing, std::string_view name) {
  if (name.size() < listing.keyOffset) return false;
  for (size_t i = 0; i < listing.keyOffset; ++i) {
    if (folded(name[i]) != static_cast<unsigned char>(listing.keyPrefix[i])) return false;
  }
  return true;
}

// Where the name stands or would stand, by the listing's own order.
static size_t placeOf(const KeptListing& listing, const std::string& name) {
  const uint64_t key = sortKey(name, listing.keyOffset);
  auto before = [&](const ListedName& entry) {
    if (entry.key != key) return entry.key < key;
    return listedBefore(listing.names.data() + entry.at, name);
  };
  return std::partition_point(listing.order.begin(), listing.order.end(), before) -
         listing.order.begin();
}

// Adds or removes one name as the directory now holds it; false when only a whole read can.
static bool updateName(KeptListing& listing, int dirFd, const std::string& name) {
  if (!listing.order.empty() && !startsWithKeyPrefix(listing, name)) return false;
  if (listing.order.empty()) return false;  // no key offset chosen yet: cheap to read whole
  bool isLink = false;
  const bool admitted = entryAdmitted(dirFd, name.c_str(), DT_UNKNOWN, listing.hidden, &isLink);
  if (isLink) listing.followsLinks = true;
  const size_t place = placeOf(listing, name);
  const bool listed = place < listing.order.size() && listedNameAt(listing, place) == name;
  if (admitted && !listed) {
    const ListedName entry{sortKey(name, listing.keyOffset), uint32_t(listing.names.size())};
    listing.names.append(name);
    listing.names.push_back('\0');
    listing.order.insert(listing.order.begin() + ptrdiff_t(place), entry);
  } else if (!admitted && listed) {
    listing.unusedBytes += name.size() + 1;
    listing.order.erase(listing.order.begin() + ptrdiff_t(place));
  }
  // Names removed leave their bytes behind; a whole read gives them back once they add up.
  return listing.unusedBytes <= listing.names.size() / 2;
}

static bool applyChanges(KeptListing& listing, const std::vector<std::string>& changed) {
  const int dirFd =
      open(directoryPath(listing.directory).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return false;
  bool applied = true;
  for (const std::string& name : changed) {
    if (!wildcardMatch(listing.namePattern, name)) continue;  // a compiled or cache file
    if (!updateName(listing, dirFd, name)) {
      applied = false;
      break;
    }
  }
  close(dirFd);
  return applied;
}

void refreshListing(KeptListing& listing, const std::string& directory,
                    const std::string& namePattern, HiddenFiles hidden) {
  const bool same = listing.current && !listing.followsLinks && listing.directory == directory &&
                    listing.namePattern == namePattern && listing.hidden == hidden;
  if (!same) {
    listing.directory = directory;
    listing.namePattern = namePattern;
    listing.hidden = hidden;
    readWhole(listing);
    return;
  }
  std::vector<std::string> changed;
  const WatchNews news = readChanges(listing.watch, directory, changed);
  if (news == WatchNews::Lost || (news == WatchNews::Changed && !applyChanges(listing, changed))) {
    readWhole(listing);
  }
}

void dropListing(KeptListing& listing) {
  stopWatch(listing.watch);
  std::string().swap(listing.names);
  std::vector<ListedName>().swap(listing.order);
  listing.current = false;
  listing.wholeReads = 0;
}

// Compares the name's first prefix.size() bytes with the prefix, letter case aside; a shorter
// name that matches as far as it goes comes first.
static int comparedWithPrefix(std::string_view name, std::string_view prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (i == name.size()) return -1;
    const unsigned char x = folded(name[i]), y = folded(prefix[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::pair<size_t, size_t> namesBeginningWith(const KeptListing& listing, std::string_view prefix) {
  auto nameOf = [&](const ListedName& entry) {
    return std::string_view(listing.names.data() + entry.at);
  };
  const auto begin = listing.order.begin(), end = listing.order.end();
  const auto first = std::partition_point(
      begin, end, [&](const ListedName& e) { return comparedWithPrefix(nameOf(e), prefix) < 0; });
  const auto last = std::partition_point(
      first, end, [&](const ListedName& e) { return comparedWithPrefix(nameOf(e), prefix) == 0; });
  return {size_t(first - begin), size_t(last - begin)};
}
