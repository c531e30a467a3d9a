/*
 * Keeps BrowserMemory::counts in order of use: a lookup that hits and a store both put their entry
 * at the front, so the back is the one to drop. The map's status is part of the key, so a changed
 * map misses and its old entry stays until it reaches the back.
 */
#include "browser/count_memory.h"

static MapCountKey keyOf(const FileStatus& map, const std::string& attribute) {
  // Widened before multiplying; 1700000000 s and 5 ns give 1700000000000000005.
  return {map.device, map.inode, map.size,
          int64_t(map.modified.tv_sec) * 1000000000 + map.modified.tv_nsec, attribute};
}

// A few hundred entries, so a walk costs less than a pass's looks.
static std::list<MapCount>::iterator find(std::list<MapCount>& counts, const MapCountKey& key) {
  for (auto at = counts.begin(); at != counts.end(); ++at) {
    if (at->key == key) return at;
  }
  return counts.end();
}

std::optional<uint32_t> rememberedMapCount(BrowserMemory& memory, const FileStatus& map,
                                           const std::string& attribute) {
  std::list<MapCount>& counts = memory.counts;
  const auto at = find(counts, keyOf(map, attribute));
  if (at == counts.end()) return std::nullopt;
  // Relinks the node without copying it, so at stays valid for the return.
  counts.splice(counts.begin(), counts, at);
  return at->count;
}

void rememberMapCount(BrowserMemory& memory, const FileStatus& map, const std::string& attribute,
                      uint32_t count) {
  std::list<MapCount>& counts = memory.counts;
  const MapCountKey key = keyOf(map, attribute);
  const auto at = find(counts, key);
  // One entry per key, so a single pop_back restores the limit.
  if (at != counts.end()) counts.erase(at);
  counts.push_front({key, count});
  if (counts.size() > rememberedCountLimit) counts.pop_back();
}

void forgetMapCount(BrowserMemory& memory, const FileStatus& map, const std::string& attribute) {
  std::list<MapCount>& counts = memory.counts;
  const auto at = find(counts, keyOf(map, attribute));
  if (at != counts.end()) counts.erase(at);
}
