// Attribute counts kept in a hidden file beside each map, counted again when the map is newer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "browser/browser_memory.h"
#include "platform/files/held_dir.h"

// One drawn row's part in cachedAttributeCounts.
struct CountedMap {
  std::string mapFileName;
  std::string cacheName;
  double mapDate = 0;
};

// What one row's count came to: not scanned when a stop came first; a count whose cache could
// not be written is kept in memory while its map stays the same.
struct AttributeCount {
  uint32_t count = 0;
  bool scanned = true;
  bool cacheWritten = true;
  bool noRoomForCache = false;  // its cache was not written for want of room on the disk
};
// The count of attribute in each map of the directory held, in the same order: from the map's
// cache file when that is fresh, else counted (side by side, one reader per core at most) and
// written to it; every file is reached through the directory held. Given up once stopWanted
// (asked about every 50 ms) says yes.
std::vector<AttributeCount> cachedAttributeCounts(BrowserMemory& memory, const HeldDir& dir,
                                                  const std::vector<CountedMap>& maps,
                                                  const std::string& attribute,
                                                  const std::function<bool()>& stopWanted);
