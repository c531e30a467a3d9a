// Attribute counts kept in a hidden file beside each map, counted again when the map is newer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/browser_memory.h"
#include "platform/files/held_dir.h"

// The count of attribute in filterDir + mapFileName, from filterDir + cacheName when fresh.
uint32_t cachedAttributeCount(BrowserMemory& memory, const std::string& filterDir,
                              const std::string& mapFileName, const std::string& cacheName,
                              double mapDate, const std::string& attribute);

// One drawn row's part in cachedAttributeCounts.
struct CountedMap {
  std::string mapFileName;
  std::string cacheName;
  double mapDate = 0;
};

// cachedAttributeCount of every map, in the same order, with the same cache files written: the
// maps whose caches are not fresh are counted side by side, one reader per core at most.
std::vector<uint32_t> cachedAttributeCounts(BrowserMemory& memory, const std::string& filterDir,
                                            const std::vector<CountedMap>& maps,
                                            const std::string& attribute);
// The same in a directory held open: every file is reached through it.
std::vector<uint32_t> cachedAttributeCounts(BrowserMemory& memory, const HeldDir& dir,
                                            const std::vector<CountedMap>& maps,
                                            const std::string& attribute);

// What one row's count came to: not scanned when a stop came first; a count whose cache could
// not be written is kept in memory while its map stays the same.
struct AttributeCount {
  uint32_t count = 0;
  bool scanned = true;
  bool cacheWritten = true;
  bool noRoomForCache = false;  // its cache was not written for want of room on the disk
};
// cachedAttributeCounts, given up once stopWanted (asked about every 50 ms) says yes.
std::vector<AttributeCount> cachedAttributeCountsUnlessStopped(
    BrowserMemory& memory, const HeldDir& dir, const std::vector<CountedMap>& maps,
    const std::string& attribute, const std::function<bool()>& stopWanted);
