// The level sets below the filter's directory: the subdirectories that hold maps, as a summary
// for the browser's empty list, and every map of the whole tree for one batch.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LevelSet {
  std::string name;        // the subdirectory's own name
  uint32_t maps = 0;       // directly in it
  uint32_t toCompile = 0;  // outdated or never compiled, among the maps whose dates were read
  bool partly = false;     // it holds more maps than a pass reads the dates of
};

// Up to most subdirectories of filterDir whose names begin as namePart does (wildcards as the
// filter's) and that hold maps, in listing order. Bounded, for a pass: a limited number of the
// directory's entries and of each set's maps' dates are read.
std::vector<LevelSet> levelSetsIn(const std::string& filterDir, const std::string& namePart,
                                  size_t most);

// How many directories below the filter's a tree is walked.
inline constexpr int treeDepthWalked = 64;

// A directory of the tree whose maps were not taken: it could not be read, or lies deeper than
// a walk goes.
struct UnwalkedDir {
  std::string path;  // ending in "/"
  int error = 0;     // why it could not be read (an errno); 0: too deep
};

// The maps under filterDir: its own whose names begin as namePart does, then those of each
// matching subdirectory and everything below it, depth first; directories and each directory's
// maps in listing order. With outdatedOnly, only those older than their compiled file's source
// or never compiled. unwalked, when given, gets the directories left out, in walking order.
std::vector<std::string> mapsUnder(const std::string& filterDir, const std::string& namePart,
                                   bool outdatedOnly, std::vector<UnwalkedDir>* unwalked = nullptr);
// The compiled file is missing or older than the map, to the second.
bool levelNeedsCompile(const std::string& mapPath);
