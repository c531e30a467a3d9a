// What the set rows keep from one pass to the next: the filter directory's subdirectories and
// each set's counts, while the directories' status and the watch on them prove them unchanged.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/listing/tree_watch.h"

// A directory's identity and times, which move with every entry made, removed or renamed.
struct DirStamp {
  std::string path;  // from the filter's directory
  uint64_t device = 0, inode = 0;
  struct timespec modified = {}, changed = {};
};

struct LevelSet {
  std::string name;        // the subdirectory's own name
  uint32_t maps = 0;       // in it and every directory below it
  uint32_t toCompile = 0;  // outdated or never compiled, among the maps whose dates were read
  bool partly = false;     // it holds more maps than a set's dates are read of
};

struct KeptSet {
  std::vector<DirStamp> dirs;  // every directory walked when it was last looked at
  bool holdsMaps = false;
  bool counted = false;  // counts holds the whole set, kept while the watch saw nothing
  bool changed = false;  // the watch saw a change in one of its directories since
  LevelSet counts;
};

struct SetMemory {
  DirStamp top;            // the filter's directory when its names were read
  bool namesKept = false;  // names holds all of its subdirectories, read whole
  std::vector<std::string> names;
  std::unordered_map<std::string, KeptSet> kept;
  std::unordered_multimap<int, std::string> watchers;  // watch number -> the sets it serves
  TreeWatch watch;
  uint64_t mapsDated = 0;  // maps whose dates were read for a set so far (tests, benchmarks)
};
