/*
 * Searches directories for maps in two ways: a summary of subdirectories with capped reading, and
 * a full recursive collection for a batch. Both judge a map by levelNeedsCompile, and neither
 * keeps anything between calls. Directory arguments must end in a slash, since names are appended
 * to them directly.
 */
#include "browser/level_sets.h"

#include <algorithm>

#include "mapfile/level_files.h"
#include "platform/files/date_serial.h"
#include "platform/listing/file_listing.h"
#include "platform/listing/subdirectories.h"

static constexpr size_t setEntriesRead = 10000;  // of the filter's directory, per pass
static constexpr uint32_t setMapsDated = 2000;   // of each set, per pass
static constexpr int deepest = 64;               // below that a tree is not walked further

bool levelNeedsCompile(const std::string& mapPath) {
  // Strictly older: equal serials count as up to date.
  return fileDateSerial(compiledPathOf(mapPath)) < fileDateSerial(mapPath);
}

// The names of dir's maps that match namePattern and qualify, in listing order.
static std::vector<std::string> mapsOf(const std::string& dir, const std::string& namePattern,
                                       bool outdatedOnly) {
  std::vector<std::string> names;
  forEachListedName(dir + namePattern, HiddenFiles::Skip, [&](std::string_view name) {
    const std::string path = dir + std::string(name);
    if (!outdatedOnly || levelNeedsCompile(path)) names.push_back(path);
  });
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return listedBefore(a, b); });
  return names;
}

std::vector<LevelSet> levelSetsIn(const std::string& filterDir, const std::string& namePart,
                                  size_t most) {
  std::vector<LevelSet> sets;
  for (const std::string& name : subdirectoriesOf(filterDir, namePart + "*", setEntriesRead)) {
    if (sets.size() >= most) break;
    LevelSet set{name};
    const std::string dir = filterDir + name + "/";
    forEachListedName(dir + "*.map", HiddenFiles::Skip, [&](std::string_view map) {
      // Counting goes on past the limit, only the dating stops: 2500 maps give maps = 2500 and
      // partly = true, with toCompile covering the first 2000. Exactly 2000 leave partly false.
      if (++set.maps > setMapsDated) {
        set.partly = true;
      } else if (levelNeedsCompile(dir + std::string(map))) {
        ++set.toCompile;
      }
    });
    // A subdirectory without maps directly in it is dropped and uses up none of most.
    if (set.maps > 0) sets.push_back(set);
  }
  return sets;
}

static void addTree(std::vector<std::string>& maps, const std::string& dir,
                    const std::string& namePart, bool outdatedOnly, int depth) {
  const std::vector<std::string> own = mapsOf(dir, namePart + "*.map", outdatedOnly);
  maps.insert(maps.end(), own.begin(), own.end());
  // Directories at depth 64 still give their own maps.
  if (depth >= deepest) return;
  for (const std::string& name : subdirectoriesOf(dir, namePart + "*", SIZE_MAX)) {
    // The empty part lifts the name filter below the top: "ho" selects holes/, then takes
    // holes/a.map too.
    addTree(maps, dir + name + "/", "", outdatedOnly, depth + 1);
  }
}

std::vector<std::string> mapsUnder(const std::string& filterDir, const std::string& namePart,
                                   bool outdatedOnly) {
  std::vector<std::string> maps;
  addTree(maps, filterDir, namePart, outdatedOnly, 0);
  return maps;
}
