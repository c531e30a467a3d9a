#include "browser/count_memory.h"

#include <list>
#include <mutex>

// A map is the same while its identity, size and modification time to the nanosecond stay.
struct MapCountKey {
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t modifiedNs;
  std::string attribute;
  bool operator==(const MapCountKey&) const = default;
};

struct MapCount {
  MapCountKey key;
  uint32_t count;
};

static MapCountKey keyOf(const FileStatus& map, const std::string& attribute) {
  return {map.device, map.inode, map.size,
          int64_t(map.modified.tv_sec) * 1000000000 + map.modified.tv_nsec, attribute};
}

// Most recently used first; a few hundred entries, so a walk costs less than a pass's looks.
static std::mutex memoryLock;
static std::list<MapCount> memory;

static std::list<MapCount>::iterator find(const MapCountKey& key) {
  for (auto at = memory.begin(); at != memory.end(); ++at) {
    if (at->key == key) return at;
  }
  return memory.end();
}

std::optional<uint32_t> rememberedMapCount(const FileStatus& map, const std::string& attribute) {
  std::lock_guard<std::mutex> guard(memoryLock);
  const auto at = find(keyOf(map, attribute));
  if (at == memory.end()) return std::nullopt;
  memory.splice(memory.begin(), memory, at);
  return at->count;
}

void rememberMapCount(const FileStatus& map, const std::string& attribute, uint32_t count) {
  std::lock_guard<std::mutex> guard(memoryLock);
  const MapCountKey key = keyOf(map, attribute);
  const auto at = find(key);
  if (at != memory.end()) memory.erase(at);
  memory.push_front({key, count});
  if (memory.size() > rememberedCountLimit) memory.pop_back();
}

void forgetMapCount(const FileStatus& map, const std::string& attribute) {
  std::lock_guard<std::mutex> guard(memoryLock);
  const auto at = find(keyOf(map, attribute));
  if (at != memory.end()) memory.erase(at);
}
