#pragma once

#include <string>
#include <string_view>
#include <vector>

// The files of a level all sit beside its map; their names are made here and nowhere else.

// The map's name less its ".map" (its last four bytes; nothing when it is shorter).
std::string levelBaseOf(const std::string& mapName);
// Where the compiler writes the compiled level of a map: its name less ".map", plus ".sol"; a
// name ending in another case of ".map" ("X.MAP") keeps it whole ("X.MAP.sol").
std::string compiledPathOf(const std::string& mapPath);
// The hidden file that keeps a map's count of an attribute: "." + base + "-" + attribute + ".dat".
std::string cacheNameOf(const std::string& baseName, const std::string& attribute);
// The names a cache reset lists: the filter's name part, then ".*.dat".
std::string cacheResetPattern(const std::string& namePart);
// The maps a hidden ".dat" may be the cache of: base and attribute may both hold dashes, so one
// map name for each dash that could end the base, shortest base first.
std::vector<std::string> mapsOfCacheName(std::string_view cacheName);
// Where an upgraded map's former text is kept.
std::string backupNameOf(const std::string& mapName);
