#include "browser/attribute_cache.h"

#include <cerrno>
#include <optional>

#include "browser/count_memory.h"
#include "mapfile/attribute_count.h"
#include "mapfile/text_file.h"
#include "platform/files/date_serial.h"
#include "platform/files/held_dir.h"
#include "platform/files/open_file.h"

// The most the count column shows; a file holding more was not written by this program.
static constexpr uint32_t largestTrustedCount = 999999999;
static constexpr int64_t longestCacheFile = 11;  // nine digits and CR LF

// A "/" or NUL could place the cache file outside the map's directory or cut its name short.
static bool safeCacheName(const std::string& text) {
  return text.find('/') == std::string::npos && text.find('\0') == std::string::npos;
}

// Digits as this program writes them (no sign, no leading zero, at most nine), then the line
// end, then nothing: a file of any other content is not a count.
static std::optional<uint32_t> plainCount(TextFile& cache) {
  std::string text;
  for (std::string_view bytes = bufferedBytes(cache); !bytes.empty() && text.size() <= 16;
       bytes = bufferedBytes(cache)) {
    text.append(bytes.substr(0, 17));
    skipBytes(cache, bytes.size());
  }
  if (text.ends_with("\n")) text.pop_back();
  if (text.ends_with("\r")) text.pop_back();
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return std::nullopt;
  uint32_t count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + uint32_t(c - '0');
  }
  if (count > largestTrustedCount) return std::nullopt;
  return count;
}

static bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

static bool sameFile(const RememberedCache& r, const FileStatus& info) {
  return r.device == info.device && r.inode == info.inode && r.size == info.size &&
         sameTime(r.modified, info.modified) && sameTime(r.changed, info.changed);
}

static void remember(BrowserMemory& memory, const FileStatus& info, uint32_t count) {
  memory.rememberedNow.push_back(
      {info.device, info.inode, info.size, info.modified, info.changed, count});
}

static std::optional<uint32_t> rememberedCount(const BrowserMemory& memory,
                                               const FileStatus& info) {
  for (const RememberedCache& r : memory.remembered) {
    if (sameFile(r, info)) return r.count;
  }
  return std::nullopt;
}

// Judged on the open file itself: a link is not a cache file, and a file swapped in after the
// date was taken cannot pass with that date. A missing cache costs one failing look.
static std::optional<uint32_t> freshCount(BrowserMemory& memory, const HeldDir& dir,
                                          const std::string& cacheName, double mapDate) {
  FileStatus looked;
  if (!statAt(dir, cacheName, looked, false) || looked.kind != FileKind::Regular ||
      looked.size > longestCacheFile || timeDateSerial(looked.modified.tv_sec) < mapDate) {
    return std::nullopt;
  }
  if (const std::optional<uint32_t> known = rememberedCount(memory, looked)) {
    remember(memory, looked, *known);
    return known;
  }
  TextFile cache = openInputAt(dir.fd, cacheName, false);
  FileStatus info;
  if (cache.fd < 0 || !statusOfOpenFile(cache.fd, info) || info.size > longestCacheFile ||
      timeDateSerial(info.modified.tv_sec) < mapDate) {
    return std::nullopt;
  }
  const std::optional<uint32_t> count = plainCount(cache);
  closeFile(cache);
  if (count) remember(memory, info, *count);
  return count;
}

// A cache cut short by a failed write goes: its name again, if it still names that file.
static void removeUnwritten(const HeldDir& dir, const std::string& cacheName, int fd) {
  FileStatus open, named;
  if (statusOfOpenFile(fd, open) && statAt(dir, cacheName, named, false) &&
      named.device == open.device && named.inode == open.inode) {
    removeName(dir, cacheName);
  }
}

// 0 when the cache holds the count; otherwise the error that kept its name from being written
// (a directory is there, the directory refuses it, the disk is full), and no cache is left.
static int writeCache(BrowserMemory& memory, const HeldDir& dir, const std::string& cacheName,
                      uint32_t count) {
  errno = 0;
  TextFile cache = openOutputAt(dir.fd, cacheName);
  if (cache.fd < 0) return errno != 0 ? errno : EIO;
  writeUnsigned(cache, count);
  int error = 0;
  FileStatus info;
  if (!flushOutput(cache)) {
    error = errno != 0 ? errno : EIO;
    removeUnwritten(dir, cacheName, cache.fd);
  } else if (statusOfOpenFile(cache.fd, info)) {
    remember(memory, info, count);
  } else {
    error = errno != 0 ? errno : EIO;
  }
  closeFile(cache);
  return error;
}

static bool noRoom(int error) {
  return error == ENOSPC || error == EDQUOT;
}

static bool cacheable(const std::string& attribute, const CountedMap& map) {
  return safeCacheName(attribute) && safeCacheName(map.cacheName);
}

// A map whose cache could not be written, remembered while it stays the same: its cache is
// tried again, and once written the memory gives way to it.
static std::optional<uint32_t> countInMemory(BrowserMemory& memory, const HeldDir& dir,
                                             const CountedMap& map, const std::string& attribute,
                                             bool& noRoomForCache) {
  FileStatus info;
  if (!statAt(dir, map.mapFileName, info, true)) return std::nullopt;
  const std::optional<uint32_t> known = rememberedMapCount(memory, info, attribute);
  if (!known || !cacheable(attribute, map)) return known;
  const int error = writeCache(memory, dir, map.cacheName, *known);
  if (error == 0) {
    forgetMapCount(memory, info, attribute);
    return std::nullopt;
  }
  noRoomForCache = noRoom(error);
  return known;
}

// Remembers a count whose cache could not be written, when the map looks the same after the
// count as before it.
static void rememberUncached(BrowserMemory& memory, const HeldDir& dir, const CountedMap& map,
                             const FileStatus& before, bool looked, const std::string& attribute,
                             uint32_t count) {
  FileStatus after;
  if (!looked || !statAt(dir, map.mapFileName, after, true)) return;
  if (after.device != before.device || after.inode != before.inode || after.size != before.size ||
      !sameTime(after.modified, before.modified)) {
    return;
  }
  rememberMapCount(memory, after, attribute, count);
}

std::vector<AttributeCount> cachedAttributeCounts(BrowserMemory& memory, const HeldDir& dir,
                                                  const std::vector<CountedMap>& maps,
                                                  const std::string& attribute,
                                                  const std::function<bool()>& stopWanted) {
  memory.rememberedNow.clear();
  std::vector<AttributeCount> counts(maps.size());
  std::vector<size_t> uncounted;
  std::vector<std::string> uncountedNames;
  for (size_t i = 0; i < maps.size(); ++i) {
    if (const std::optional<uint32_t> cached =
            cacheable(attribute, maps[i])
                ? freshCount(memory, dir, maps[i].cacheName, maps[i].mapDate)
                : std::nullopt) {
      counts[i].count = *cached;
    } else if (const std::optional<uint32_t> known =
                   countInMemory(memory, dir, maps[i], attribute, counts[i].noRoomForCache)) {
      counts[i].count = *known;
      counts[i].cacheWritten = false;
    } else {
      uncounted.push_back(i);
      uncountedNames.push_back(maps[i].mapFileName);
    }
  }
  if (dir.fd < 0) {
    memory.remembered.swap(memory.rememberedNow);
    return counts;
  }
  std::vector<FileStatus> before(uncounted.size());
  std::vector<bool> looked(uncounted.size());
  for (size_t k = 0; k < uncounted.size(); ++k) {
    looked[k] = statAt(dir, uncountedNames[k], before[k], true);
  }
  const std::vector<std::optional<uint32_t>> fresh =
      countAttributeInMaps(dir.fd, uncountedNames, attribute, stopWanted);
  for (size_t k = 0; k < uncounted.size(); ++k) {
    const CountedMap& map = maps[uncounted[k]];
    AttributeCount& counted = counts[uncounted[k]];
    if (!fresh[k]) {
      counted.scanned = false;
      continue;
    }
    counted.count = *fresh[k];
    const int error =
        cacheable(attribute, map) ? writeCache(memory, dir, map.cacheName, *fresh[k]) : EINVAL;
    counted.cacheWritten = error == 0;
    counted.noRoomForCache = noRoom(error);
    if (!counted.cacheWritten) {
      rememberUncached(memory, dir, map, before[k], looked[k], attribute, *fresh[k]);
    }
  }
  memory.remembered.swap(memory.rememberedNow);
  return counts;
}
