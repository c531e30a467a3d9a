// The maps of a level tree one at a time, in the order mapsUnder gives them, each by its name
// in a directory held open: a batch starts on the first ones while the rest are looked at.
// The top directory's maps come from the listing the browser keeps, each directory below is
// read as the walk comes to it, and nothing of a directory is kept once the walk has left it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "browser/map_listing.h"
#include "platform/files/held_dir.h"

// A directory the walk is in, and the subdirectories it has still to walk.
struct WalkedDir {
  std::shared_ptr<const HeldDir> dir;
  std::string path;  // from the top, "" for the top, else ending in "/"
  int depth = 0;
  bool subdirsRead = false;
  std::vector<std::string> subdirs = {};
  size_t nextSub = 0;
};

struct TreeMaps {
  std::string namePart;  // what the top's maps and subdirectories begin with
  MapSelection topMaps;  // the top's own maps, as the browser lists them
  size_t nextTop = 0;
  std::vector<WalkedDir> walk;       // the top first, the innermost directory last
  std::vector<std::string> dirMaps;  // the innermost directory's maps, in listing order
  size_t nextMap = 0;
  std::set<std::pair<uint64_t, uint64_t>> seen;  // each directory is walked once
  std::function<bool()> keepGoing;  // asked while a large directory is read; false stops
};

// The walk over the tree below top (held open), whose own maps are topMaps.
TreeMaps startTreeMaps(std::shared_ptr<const HeldDir> top, const std::string& namePart,
                       MapSelection topMaps);

struct TreeMap {
  const WalkedDir* in = nullptr;  // its directory, valid until the next call
  std::string_view name;          // valid until the next call
};
// The next map of the walk; false when there are no more or keepGoing stopped it.
bool nextTreeMap(TreeMaps& tree, TreeMap& map);
