/*
 * Names the files that sit beside a map by pure string work on its name, without touching the
 * disk, and turns a cache's name back into the maps it could belong to.
 */
#include "mapfile/level_files.h"

static constexpr std::string_view mapEnding = ".map";
static constexpr std::string_view cacheEnding = ".dat";

std::string levelBaseOf(const std::string& mapName) {
  return mapName.size() >= mapEnding.size() ? mapName.substr(0, mapName.size() - mapEnding.size())
                                            : "";
}

// The compiler strips only a lower-case ".map": "X.MAP" compiles to "X.MAP.sol".
static bool endsInOtherCaseOfMap(const std::string& mapPath) {
  if (mapPath.size() < mapEnding.size() || mapPath.ends_with(mapEnding)) return false;
  const std::string_view end = std::string_view(mapPath).substr(mapPath.size() - mapEnding.size());
  for (size_t i = 0; i < end.size(); ++i) {
    const char c = end[i];
    // Only ASCII letters are folded, so the locale has no say and other bytes must match as they
    // are.
    if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != mapEnding[i]) return false;
  }
  return true;
}

std::string compiledPathOf(const std::string& mapPath) {
  // An ending that is no case of ".map" still loses its last four bytes: "a.nap" gives "a.sol".
  return (endsInOtherCaseOfMap(mapPath) ? mapPath : levelBaseOf(mapPath)) + ".sol";
}

std::string cacheNameOf(const std::string& baseName, const std::string& attribute) {
  return "." + baseName + "-" + attribute + std::string(cacheEnding);
}

std::string cacheResetPattern(const std::string& namePart) {
  return namePart + ".*" + std::string(cacheEnding);
}

std::vector<std::string> mapsOfCacheName(std::string_view name) {
  std::vector<std::string> maps;
  // Seven bytes is the shortest name with an empty base, ".-r.dat"; the check also keeps the
  // length below from wrapping.
  if (name.size() < 7 || name[0] != '.' || !name.ends_with(cacheEnding)) return maps;
  const std::string_view middle = name.substr(1, name.size() - 1 - cacheEnding.size());
  // ".my-hole-r.dat" gives "my.map", then "my-hole.map".
  for (size_t dash = middle.find('-'); dash != std::string_view::npos;
       dash = middle.find('-', dash + 1)) {
    if (dash + 1 == middle.size()) break;  // an attribute is never empty
    maps.push_back(std::string(middle.substr(0, dash)) + std::string(mapEnding));
  }
  return maps;
}

std::string backupNameOf(const std::string& mapName) {
  return mapName + ".bak";
}
