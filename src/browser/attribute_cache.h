// Attribute counts kept in a hidden file beside each map, counted again when the map is newer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/held_dir.h"

// The count of attribute in filterDir + mapFileName, from filterDir + cacheName when fresh.
uint32_t cachedAttributeCount(const std::string& filterDir, const std::string& mapFileName,
                              const std::string& cacheName, double mapDate,
                              const std::string& attribute);

// One drawn row's part in cachedAttributeCounts.
struct CountedMap {
  std::string mapFileName;
  std::string cacheName;
  double mapDate = 0;
};

// cachedAttributeCount of every map, in the same order, with the same cache files written: the
// maps whose caches are not fresh are counted side by side, one reader per core at most.
std::vector<uint32_t> cachedAttributeCounts(const std::string& filterDir,
                                            const std::vector<CountedMap>& maps,
                                            const std::string& attribute);
// The same in a directory held open: every file is reached through it.
std::vector<uint32_t> cachedAttributeCounts(const HeldDir& dir, const std::vector<CountedMap>& maps,
                                            const std::string& attribute);
