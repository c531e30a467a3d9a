#include "browser/attribute_cache.h"

#include "mapfile/attribute_counter.h"
#include "mapfile/text_file.h"
#include "platform/date_serial.h"
#include "platform/path_helpers.h"

// A "/" or NUL could place the cache file outside the map's directory or cut its name short.
static bool safeCacheName(const std::string& text) {
  return text.find('/') == std::string::npos && text.find('\0') == std::string::npos;
}

uint32_t cachedAttributeCount(const std::string& filterDir, const std::string& mapFileName,
                              const std::string& cacheName, double mapDate,
                              const std::string& attribute) {
  const std::string mapPath = filterDir + mapFileName;
  if (!safeCacheName(attribute) || !safeCacheName(cacheName)) {
    return countAttribute(mapPath, attribute);
  }
  const std::string cachePath = filterDir + cacheName;
  const double cacheDate = fileDateSerial(cachePath);
  if (fileExists(cachePath) && cacheDate >= mapDate) {
    TextFile cache = openInput(cachePath);
    const uint32_t count = readUnsigned(cache);
    closeFile(cache);
    return count;
  }
  const uint32_t count = countAttribute(mapPath, attribute);
  TextFile cache = openOutput(cachePath);
  writeUnsigned(cache, count);
  // A half-written cache would read back as a wrong count until the map changes.
  if (!closeFile(cache)) deleteFile(cachePath);
  return count;
}
