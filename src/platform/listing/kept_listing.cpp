#include "platform/listing/kept_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/listing/file_listing.h"
#include "platform/screen/keyboard.h"

static unsigned char folded(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u + 32 : u;
}

static const char* nameAt(const KeptListing& listing, uint32_t at) {
  return listing.names.data() + at;
}

std::string_view listedNameAt(const KeptListing& listing, size_t position) {
  return nameAt(listing, listing.order[position]);
}

// Eight folded bytes of the name from offset on, the first the most significant; a shorter name
// is padded with zeros, which sorts it first as the listing order wants.
static uint64_t sortKey(std::string_view name, size_t offset) {
  uint64_t key = 0;
  for (size_t i = 0; i < 8; ++i) {
    const size_t at = offset + i;
    key = key << 8 | (at < name.size() ? folded(name[at]) : 0);
  }
  return key;
}

// A name with its key, for the few names sorted at once.
#pragma pack(push, 4)
struct KeyedName {
  uint64_t key;
  uint32_t at;
};
#pragma pack(pop)

static bool keyedBefore(const KeptListing& listing, const KeyedName& a, const KeyedName& b) {
  if (a.key != b.key) return a.key < b.key;
  return listedBefore(nameAt(listing, a.at), nameAt(listing, b.at));
}

// The shortest folded prefix any two names share: what sorting can leave out.
static void chooseKeyOffset(KeptListing& listing, size_t count) {
  listing.keyOffset = 0;
  listing.keyPrefix.clear();
  if (count == 0) return;
  std::string_view first = nameAt(listing, 0);
  size_t shared = first.size();
  for (size_t at = first.size() + 1; at < listing.names.size() && shared > 0;) {
    std::string_view name = nameAt(listing, uint32_t(at));
    size_t same = 0;
    while (same < shared && same < name.size() && folded(name[same]) == folded(first[same])) ++same;
    shared = same;
    at += name.size() + 1;
  }
  listing.keyOffset = shared;
  for (size_t i = 0; i < shared; ++i) listing.keyPrefix += char(folded(first[i]));
}

// Sorting never holds a key for every name: the names are first placed by their first two bytes
// after the shared prefix, in one pass over the names as read, straight into the order; then
// each run of neighbouring groups, up to a limit, is sorted on keys of its own.
constexpr size_t runLimit = size_t(1) << 14;  // names sorted at once: 192 KB of keys
constexpr size_t groupCount = size_t(1) << 16;

// The next two folded bytes from depth, which the name reaches, as one number: 0 when it ends
// at depth, the low byte 0 when it ends one byte later.
static unsigned groupAt(const char* name, size_t depth) {
  const unsigned char high = folded(name[depth]);
  return high == 0 ? 0 : unsigned(high) << 8 | folded(name[depth + 1]);
}

static bool endsWithin(unsigned group) {
  return (group & 0xff) == 0;  // names alike letter case aside: no byte left to split them on
}

// sortKey of the name at that reaches depth, from one load where eight bytes follow in names.
static uint64_t sortKeyAt(const KeptListing& listing, uint32_t at, size_t depth) {
  const char* name = nameAt(listing, at);
  if (at + depth + 8 > listing.names.size()) return sortKey(name, depth);
  constexpr uint64_t ones = 0x0101010101010101, highs = 0x8080808080808080;
  uint64_t bytes;
  std::memcpy(&bytes, name + depth, sizeof bytes);
  const uint64_t zeros = (bytes - ones) & ~bytes & highs;  // the lowest one marks the NUL
  if (zeros != 0) bytes &= ((zeros & (0 - zeros)) >> 7) - 1;
  const uint64_t low = bytes & ~highs;
  const uint64_t upper =
      (low + (0x80 - 'A') * ones) & ~(low + (0x80 - 'Z' - 1) * ones) & ~bytes & highs;
  return __builtin_bswap64(bytes | upper >> 2);
}

// Sorts positions [first, first + count) of the order, whose names agree before depth.
static void sortRun(KeptListing& listing, uint32_t* first, size_t count, size_t depth,
                    std::vector<KeyedName>& keys) {
  if (count < 2) return;
  keys.clear();
  constexpr size_t ahead = 16;  // the names lie all over: ask for them before they are needed
  for (size_t i = 0; i < count; ++i) {
    if (i + ahead < count) __builtin_prefetch(nameAt(listing, first[i + ahead]) + depth);
    keys.push_back({sortKeyAt(listing, first[i], depth), first[i]});
  }
  std::sort(keys.begin(), keys.end(),
            [&](const KeyedName& a, const KeyedName& b) { return keyedBefore(listing, a, b); });
  for (size_t i = 0; i < count; ++i) first[i] = keys[i].at;
}

static void sortGroups(KeptListing& listing, uint32_t* first, const std::vector<uint32_t>& starts,
                       size_t depth, std::vector<KeyedName>& keys);

// Positions whose names agree before depth, too many for one run: placed by group in place.
static void sortLargeRun(KeptListing& listing, uint32_t* first, size_t count, size_t depth,
                         std::vector<KeyedName>& keys) {
  std::vector<uint32_t> starts(groupCount + 1);
  for (size_t i = 0; i < count; ++i) ++starts[groupAt(nameAt(listing, first[i]), depth) + 1];
  for (size_t group = 0; group < groupCount; ++group) starts[group + 1] += starts[group];
  std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
  for (size_t group = 0; group < groupCount; ++group) {
    while (next[group] < starts[group + 1]) {
      uint32_t moved = first[next[group]];
      for (unsigned home = groupAt(nameAt(listing, moved), depth); home != group;
           home = groupAt(nameAt(listing, moved), depth)) {
        std::swap(moved, first[next[home]++]);
      }
      first[next[group]++] = moved;
    }
  }
  sortGroups(listing, first, starts, depth, keys);
}

// The order holds the names group by group (starts: where each group begins): sorts each run of
// neighbouring groups up to the limit, and a group over the limit by its next two bytes.
static void sortGroups(KeptListing& listing, uint32_t* first, const std::vector<uint32_t>& starts,
                       size_t depth, std::vector<KeyedName>& keys) {
  size_t runStart = 0;
  for (size_t group = 0; group < groupCount; ++group) {
    const size_t begin = starts[group], end = starts[group + 1];
    if (end - begin > runLimit && !endsWithin(unsigned(group))) {
      sortRun(listing, first + runStart, begin - runStart, depth, keys);
      sortLargeRun(listing, first + begin, end - begin, depth + 2, keys);
      runStart = end;
    } else if (end - runStart > runLimit) {
      sortRun(listing, first + runStart, begin - runStart, depth, keys);
      runStart = begin;
    }
  }
  sortRun(listing, first + runStart, starts[groupCount] - runStart, depth, keys);
}

// Calls visit(at, name) for every name in the order read.
template <typename Visit>
static void forEachName(const KeptListing& listing, Visit visit) {
  for (size_t at = 0; at < listing.names.size();) {
    const char* name = nameAt(listing, uint32_t(at));
    visit(uint32_t(at), name);
    at += std::strlen(name) + 1;
  }
}

static void sortListing(KeptListing& listing, size_t count) {
  chooseKeyOffset(listing, count);
  const size_t depth = listing.keyOffset;
  std::vector<uint32_t> starts(groupCount + 1);
  forEachName(listing, [&](uint32_t, const char* name) { ++starts[groupAt(name, depth) + 1]; });
  for (size_t group = 0; group < groupCount; ++group) starts[group + 1] += starts[group];
  std::vector<uint32_t> next(starts.begin(), starts.end() - 1);
  listing.order.assign(count, 0);
  forEachName(listing, [&](uint32_t at, const char* name) {
    listing.order[next[groupAt(name, depth)]++] = at;
  });
  std::vector<KeyedName> keys;
  sortGroups(listing, listing.order.data(), starts, depth, keys);
}

// A guess at the bytes of the directory's names, from its size: most file systems give the
// bytes of its entries, a little more than their names. Capped, since a reservation only costs
// what is written, but a wild size must not fail it.
static size_t namesBytesGuess(int dirFd) {
  struct stat info;
  if (fstat(dirFd, &info) != 0 || info.st_size <= 0) return 0;
  return std::min<size_t>(size_t(info.st_size), size_t(64) << 20);
}

// Both held the same directory, or both none.
static bool sameHold(const HeldDir& a, const HeldDir& b) {
  return a.fd < 0 ? b.fd < 0 : sameDirectory(a, b);
}

static void readWhole(KeptListing& listing, const HeldDir& held) {
  listing.device = held.device;
  listing.inode = held.inode;
  std::string().swap(listing.names);
  std::vector<uint32_t>().swap(listing.order);
  listing.unusedBytes = 0;
  listing.followsLinks = false;
  // The watch before the read: whatever changes while it runs is in the next events.
  listing.current = startWatch(listing.watch, listing.directory);
  // The directory was held before the watch was set: a swap in between left no event behind,
  // so the next pass is asked for here.
  if (!sameHold(holdDirectory(listing.directory), held)) wakeKeyWait();
  const int listFd = held.fd < 0 ? -1 : openat(held.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
  if (dir == nullptr) {
    if (listFd >= 0) close(listFd);
    sortListing(listing, 0);
    awaitContentWatch(listing.watch);
    return;
  }
  const int dirFd = dirfd(dir);
  // Grown in place, the names would for a moment be held twice.
  listing.names.reserve(namesBytesGuess(dirFd));
  size_t count = 0;
  while (const dirent* entry = readdir(dir)) {
    if (!wildcardMatch(listing.namePattern, entry->d_name)) continue;
    bool isLink = false;
    if (!entryAdmitted(dirFd, entry->d_name, entry->d_type, listing.hidden, &isLink)) continue;
    if (isLink) listing.followsLinks = true;
    listing.names.append(entry->d_name);
    listing.names.push_back('\0');
    ++count;
  }
  closedir(dir);
  sortListing(listing, count);
  // From here on the pass reads the drawn rows' dates, and any later change to them is an event.
  awaitContentWatch(listing.watch);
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
  auto before = [&](uint32_t at) {
    const uint64_t listed = sortKey(nameAt(listing, at), listing.keyOffset);
    if (listed != key) return listed < key;
    return listedBefore(nameAt(listing, at), name);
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
    const uint32_t at = uint32_t(listing.names.size());
    listing.names.append(name);
    listing.names.push_back('\0');
    listing.order.insert(listing.order.begin() + ptrdiff_t(place), at);
  } else if (!admitted && listed) {
    listing.unusedBytes += name.size() + 1;
    listing.order.erase(listing.order.begin() + ptrdiff_t(place));
  }
  // Names removed leave their bytes behind; a whole read gives them back once they add up.
  return listing.unusedBytes <= listing.names.size() / 2;
}

static bool applyChanges(KeptListing& listing, const HeldDir& held,
                         const std::vector<std::string>& changed) {
  const int dirFd = held.fd;
  if (dirFd < 0) return false;
  bool applied = true;
  for (const std::string& name : changed) {
    if (!wildcardMatch(listing.namePattern, name)) continue;  // a compiled or cache file
    if (!updateName(listing, dirFd, name)) {
      applied = false;
      break;
    }
  }
  return applied;
}

void refreshListing(KeptListing& listing, const std::string& directory,
                    const std::string& namePattern, HiddenFiles hidden) {
  refreshListing(listing, holdDirectory(directory), directory, namePattern, hidden);
}

void refreshListing(KeptListing& listing, const HeldDir& dir, const std::string& directory,
                    const std::string& namePattern, HiddenFiles hidden) {
  const bool sameDir = dir.fd >= 0 && dir.device == listing.device && dir.inode == listing.inode;
  const bool same = listing.current && !listing.followsLinks && listing.directory == directory &&
                    sameDir && listing.namePattern == namePattern && listing.hidden == hidden;
  if (!same) {
    listing.directory = directory;
    listing.namePattern = namePattern;
    listing.hidden = hidden;
    ++listing.generation;
    readWhole(listing, dir);
    return;
  }
  std::vector<std::string> changed;
  const WatchNews news = readChanges(listing.watch, dir, changed);
  // On a share an entry may change while the directory's own times stay.
  if (news != WatchNews::Unchanged || !listing.watch.eventsTrusted) ++listing.generation;
  if (news == WatchNews::Lost ||
      (news == WatchNews::Changed && !applyChanges(listing, dir, changed))) {
    readWhole(listing, dir);
  }
}

void dropListing(KeptListing& listing) {
  stopWatch(listing.watch);
  std::string().swap(listing.names);
  std::vector<uint32_t>().swap(listing.order);
  listing.current = false;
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
  auto nameOf = [&](uint32_t at) { return std::string_view(nameAt(listing, at)); };
  const auto begin = listing.order.begin(), end = listing.order.end();
  const auto first = std::partition_point(
      begin, end, [&](uint32_t at) { return comparedWithPrefix(nameOf(at), prefix) < 0; });
  const auto last = std::partition_point(
      first, end, [&](uint32_t at) { return comparedWithPrefix(nameOf(at), prefix) == 0; });
  return {size_t(first - begin), size_t(last - begin)};
}
