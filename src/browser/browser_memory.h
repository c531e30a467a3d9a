// What the browser keeps from one pass to the next: one owner (the app's state, or a test's
// fixture) passes it down every pass that reads it.
#pragma once
#include <chrono>
#include <cstdint>
#include <ctime>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "browser/set_memory.h"
#include "platform/files/date_serial.h"
#include "platform/listing/kept_listing.h"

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

// What a cache file held when it was last read or written, while its identity and times stay.
struct RememberedCache {
  uint64_t device;
  uint64_t inode;
  int64_t size;
  struct timespec modified, changed;
  uint32_t count;
};

// A drawn row's dates as a pass looked them up, and its count where its cache file held it.
struct LookedRow {
  std::string mapFileName;
  FileDate map, compiled;
  bool compiledExists = false;
  bool counted = false;
  uint32_t count = 0;
};

struct BrowserMemory {
  // Caches whose status says they are unchanged are not read again: the last call's rows only.
  std::vector<RememberedCache> remembered, rememberedNow;
  // Counts of maps whose caches could not be written; most recently used first.
  std::list<MapCount> counts;
  // The filter directory's listing; on the heap, since its watch's thread holds its address.
  std::unique_ptr<KeptListing> listing = std::make_unique<KeptListing>();
  // The drawn rows' dates, for the next pass while the listing's generation stays: never those
  // of a row reached through a link, whose target may change where the watch sees nothing.
  std::vector<LookedRow> looked;
  std::string lookedAttribute;  // what the kept counts count
  uint64_t lookedGeneration = 0;
  std::chrono::steady_clock::time_point lookedAt;
  // The set rows the empty list shows; on the heap, so that the memory moves in one piece.
  std::unique_ptr<SetMemory> sets = std::make_unique<SetMemory>();
};
