// The level sets below the filter's directory: the subdirectories that hold maps, however deep,
// as a summary for the browser's empty list, and every map of the whole tree for one batch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/browser_memory.h"
#include "browser/level_scan.h"
#include "browser/level_tree.h"
#include "browser/set_memory.h"
#include "platform/files/held_dir.h"

// The set rows of one pass: those from first on that fit, out of all the sets there are.
struct SetRows {
  std::vector<LevelSet> sets;
  size_t first = 1;      // the position of sets[0] among all sets, from 1
  size_t total = 0;      // every set found
  bool stopped = false;  // the reading was stopped: total counts the sets found until then
};

// The subdirectories of the held filter directory whose names begin as namePart does
// (wildcards as the filter's) and that hold maps in them or below, in listing order: the room
// rows around the selected one (from 1), and how many there are. Every name is read; a set's
// counts take all its maps but the dates of its first ones only, and are kept between passes
// while its directories stay the same.
SetRows levelSetsIn(SetMemory& memory, const HeldDir& filterDir, const std::string& namePart,
                    size_t selected, size_t room, const PassHooks& hooks);

// The maps under filterDir: its own whose names begin as namePart does, then those of each
// matching subdirectory and everything below it, depth first; directories and each directory's
// maps in listing order. With outdatedOnly, only those outdated or never compiled. unwalked,
// when given, gets the directories whose maps were not taken, their paths from filterDir on:
// those that could not be read, lie too deep, or whose paths (or their maps') are longer than
// the system takes (ENAMETOOLONG).
std::vector<std::string> mapsUnder(const std::string& filterDir, const std::string& namePart,
                                   bool outdatedOnly, std::vector<UnwalkedDir>* unwalked = nullptr);
// The map at mapPath is outdated or never compiled, by the rows' rule (to the nanosecond).
bool levelNeedsCompile(const std::string& mapPath);
