#include "browser/level_sets.h"

#include <algorithm>

#include "mapfile/level_files.h"
#include "platform/files/date_serial.h"
#include "platform/listing/file_listing.h"
#include "platform/listing/subdirectories.h"

static constexpr size_t setEntriesRead = 10000;  // of the filter's directory, per pass
static constexpr uint32_t setMapsDated = 2000;   // of each set, per pass
static constexpr int deepest = treeDepthWalked;  // below that a tree is not walked further

bool levelNeedsCompile(const std::string& mapPath) {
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
      if (++set.maps > setMapsDated) {
        set.partly = true;
      } else if (levelNeedsCompile(dir + std::string(map))) {
        ++set.toCompile;
      }
    });
    if (set.maps > 0) sets.push_back(set);
  }
  return sets;
}

static void addTree(std::vector<std::string>& maps, std::vector<UnwalkedDir>& unwalked,
                    const std::string& dir, const std::string& namePart, bool outdatedOnly,
                    int depth) {
  int readError = 0;
  const std::vector<std::string> subdirs =
      subdirectoriesOf(dir, namePart + "*", SIZE_MAX, &readError);
  if (readError != 0) unwalked.push_back({dir.empty() ? "./" : dir, readError});
  const std::vector<std::string> own = mapsOf(dir, namePart + "*.map", outdatedOnly);
  maps.insert(maps.end(), own.begin(), own.end());
  for (const std::string& name : subdirs) {
    if (depth >= deepest) {
      unwalked.push_back({dir + name + "/", 0});
    } else {
      addTree(maps, unwalked, dir + name + "/", "", outdatedOnly, depth + 1);
    }
  }
}

std::vector<std::string> mapsUnder(const std::string& filterDir, const std::string& namePart,
                                   bool outdatedOnly, std::vector<UnwalkedDir>* unwalked) {
  std::vector<std::string> maps;
  std::vector<UnwalkedDir> left;
  addTree(maps, left, filterDir, namePart, outdatedOnly, 0);
  if (unwalked != nullptr) *unwalked = std::move(left);
  return maps;
}
