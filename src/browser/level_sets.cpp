#include "browser/level_sets.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <string_view>

#include "browser/level_tree.h"
#include "platform/files/file_status.h"
#include "platform/files/unreadable_dir.h"
#include "platform/listing/file_listing.h"
#include "platform/listing/subdirectories.h"
#include "text/grouped_number.h"

using Clock = std::chrono::steady_clock;

static constexpr uint32_t setMapsDated = 2000;  // of each set, when it is counted
static constexpr size_t mostWatchers = 4096;    // watched directories before the watch starts anew
static constexpr auto quietReading = std::chrono::seconds(1);  // before progress is shown
static constexpr auto progressEvery = std::chrono::milliseconds(250);
static constexpr size_t setsBetweenLooks = 64;  // at the stop and the clock

bool levelNeedsCompile(const std::string& mapPath) {
  const std::string dir = filterDirOf(mapPath);
  return needsCompileIn(holdDirectory(dir), mapPath.substr(dir.size()));
}

// The names of dir's maps that match namePattern, in listing order.
static std::vector<std::string> mapsOf(const HeldDir& dir, const std::string& namePattern) {
  std::vector<std::string> names;
  forEachNameIn(dir, namePattern, HiddenFiles::Skip, [&](std::string_view name) {
    names.emplace_back(name);
    return true;
  });
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return listedBefore(a, b); });
  return names;
}

// What a walk for a batch found: its maps, and the directories left out, their paths from the
// filter's directory.
struct MapsFound {
  std::vector<std::string> maps;
  std::vector<UnwalkedDir> left;
  std::string tooLongAt;  // the last directory left out for its length, told once for below it
};

// The directory's maps that qualify; but the compiler is given a path, and one longer than the
// system takes reaches nothing: such a directory is left out and told.
static void takeMaps(MapsFound& found, const HeldDir& dir, const std::string& filterDir,
                     const std::string& path, const std::string& pattern, bool outdatedOnly) {
  if (!found.tooLongAt.empty() && path.starts_with(found.tooLongAt)) return;
  const size_t length = filterDir.size() + path.size();
  bool tooLong = length >= PATH_MAX;
  for (const std::string& name : mapsOf(dir, pattern)) {
    if (length + name.size() >= PATH_MAX) {
      tooLong = true;
    } else if (!outdatedOnly || needsCompileIn(dir, name)) {
      found.maps.push_back(filterDir + path + name);
    }
  }
  if (!tooLong) return;
  found.left.push_back({path, ENAMETOOLONG});
  found.tooLongAt = path;
}

std::vector<std::string> mapsUnder(const std::string& filterDir, const std::string& namePart,
                                   bool outdatedOnly, std::vector<UnwalkedDir>* unwalked) {
  MapsFound found;
  const HeldDir top = holdDirectory(filterDir);
  if (top.fd < 0) {
    const int why = whyNotReadable(holdDirectory(""), filterDir.empty() ? "." : filterDir);
    if (why != 0) found.left.push_back({"", why});
  }
  const auto visit = [&](const HeldDir& dir, const std::string& path) {
    takeMaps(found, dir, filterDir, path, path.empty() ? namePart + "*.map" : "*.map",
             outdatedOnly);
    return true;
  };
  walkLevelTree(top, namePart + "*", visit, &found.left);
  for (UnwalkedDir& dir : found.left) {
    dir.path = filterDir.empty() && dir.path.empty() ? "./" : filterDir + dir.path;
  }
  if (unwalked != nullptr) *unwalked = std::move(found.left);
  return found.maps;
}

static DirStamp stampOf(const FileStatus& info, const std::string& path) {
  return {path, info.device, info.inode, info.modified, info.changed};
}

static bool sameTimes(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

static bool sameStamp(const DirStamp& a, const DirStamp& b) {
  return a.device == b.device && a.inode == b.inode && sameTimes(a.modified, b.modified) &&
         sameTimes(a.changed, b.changed);
}

// The directory's stamp as it is now, reached from the filter's directory.
static bool stampStillHolds(const HeldDir& filterDir, const DirStamp& stamp) {
  FileStatus info;
  return statAt(filterDir, stamp.path, info, true) && info.kind == FileKind::Directory &&
         sameStamp(stampOf(info, stamp.path), stamp);
}

static bool stampsHold(const HeldDir& filterDir, const KeptSet& set) {
  for (const DirStamp& stamp : set.dirs) {
    if (!stampStillHolds(filterDir, stamp)) return false;
  }
  return true;
}

// How far a pass's reading went, for the stop and the progress line.
struct Reading {
  const PassHooks& hooks;
  Clock::time_point started = Clock::now();
  Clock::time_point nextProgress = started + quietReading;
  bool stopped = false;

  bool goOn(const std::string& progress) {
    if (hooks.stopWanted != nullptr && hooks.stopWanted()) stopped = true;
    if (!stopped && hooks.showProgress != nullptr && Clock::now() >= nextProgress) {
      hooks.showProgress("Reading level sets: " + progress + "  <Ctrl+C> Stop");
      nextProgress = Clock::now() + progressEvery;
    }
    return !stopped;
  }
};

static void forgetEverything(SetMemory& memory) {
  memory.kept.clear();
  memory.watchers.clear();
  memory.namesKept = false;
  startTreeWatch(memory.watch);
}

// The filter directory's subdirectory names, read again only when its entries changed.
static void refreshNames(SetMemory& memory, const HeldDir& filterDir, Reading& reading) {
  FileStatus info;
  if (!statAt(filterDir, ".", info, false)) {
    memory.names.clear();
    memory.namesKept = false;
    return;
  }
  const DirStamp now = stampOf(info, ".");
  if (now.device != memory.top.device || now.inode != memory.top.inode) forgetEverything(memory);
  if (memory.namesKept && sameStamp(now, memory.top)) return;
  memory.names = subdirectoriesIn(
      filterDir, "*", [&](size_t read) { return reading.goOn(groupedNumber(read) + " names"); });
  memory.top = now;
  memory.namesKept = !reading.stopped;
  // A name that led to no directory has nothing to prove it still does not.
  std::erase_if(memory.kept, [](const auto& kept) { return kept.second.dirs.empty(); });
}

// The sets whose directories the watch saw change; all of them when it lost events.
static void takeWatchNews(SetMemory& memory) {
  if (memory.watch.fd < 0) startTreeWatch(memory.watch);
  std::vector<int> changed;
  if (!readTreeChanges(memory.watch, changed) || memory.watchers.size() > mostWatchers) {
    for (auto& kept : memory.kept) kept.second.counted = false;
    memory.watchers.clear();
    startTreeWatch(memory.watch);
    return;
  }
  for (int wd : changed) {
    const auto [from, to] = memory.watchers.equal_range(wd);
    for (auto at = from; at != to; ++at) {
      const auto set = memory.kept.find(at->second);
      if (set != memory.kept.end()) set->second.changed = true;
    }
  }
}

// One directory of a set as its walk reaches it: stamped and watched before it is read.
static bool stampAndWatch(SetMemory& memory, KeptSet& set, const HeldDir& dir,
                          const std::string& path, std::vector<int>* watches) {
  FileStatus info;
  if (!statAt(dir, ".", info, false)) return false;
  set.dirs.push_back(stampOf(info, path));
  if (watches == nullptr) return true;
  const int wd = watchHeldDir(memory.watch, dir);
  if (wd >= 0) watches->push_back(wd);
  return wd >= 0;
}

// Whether the set holds any map, walking only until the first.
static KeptSet lookForMaps(SetMemory& memory, const HeldDir& filterDir, const std::string& name) {
  KeptSet set;
  const HeldDir top = holdDirectoryAt(filterDir, name);
  walkLevelTree(top, "*", [&](const HeldDir& dir, const std::string& path) {
    stampAndWatch(memory, set, dir, name + "/" + path, nullptr);
    forEachNameIn(dir, "*.map", HiddenFiles::Skip, [&](std::string_view) {
      set.holdsMaps = true;
      return false;
    });
    return !set.holdsMaps;
  });
  return set;
}

// A directory counted again keeps its watch number: its set is named under it once.
static void addWatcher(SetMemory& memory, int wd, const std::string& name) {
  const auto [from, to] = memory.watchers.equal_range(wd);
  for (auto at = from; at != to; ++at) {
    if (at->second == name) return;
  }
  memory.watchers.emplace(wd, name);
}

// Every map of the set, the first ones dated; kept while every directory of it is watched.
static KeptSet countSet(SetMemory& memory, const HeldDir& filterDir, const std::string& name) {
  KeptSet set;
  set.counts.name = name;
  std::vector<int> watches;
  bool watched = memory.watch.fd >= 0;
  const HeldDir top = holdDirectoryAt(filterDir, name);
  walkLevelTree(top, "*", [&](const HeldDir& dir, const std::string& path) {
    watched = stampAndWatch(memory, set, dir, name + "/" + path, &watches) && watched;
    forEachNameIn(dir, "*.map", HiddenFiles::Skip, [&](std::string_view map) {
      if (++set.counts.maps > setMapsDated) {
        set.counts.partly = true;
      } else {
        ++memory.mapsDated;
        if (needsCompileIn(dir, std::string(map))) ++set.counts.toCompile;
      }
      return true;
    });
    return true;
  });
  set.holdsMaps = set.counts.maps > 0;
  set.counted = watched;
  if (watched) {
    for (int wd : watches) addWatcher(memory, wd, name);
  }
  return set;
}

// The set's counts, taken again only when something in it may have changed.
static const KeptSet& countedSet(SetMemory& memory, const HeldDir& filterDir,
                                 const std::string& name) {
  KeptSet& kept = memory.kept[name];
  if (!kept.counted || kept.changed || !stampsHold(filterDir, kept)) {
    kept = countSet(memory, filterDir, name);
  }
  return kept;
}

static bool holdsMaps(SetMemory& memory, const HeldDir& filterDir, const std::string& name) {
  KeptSet& kept = memory.kept[name];
  if (kept.dirs.empty() || !stampsHold(filterDir, kept)) {
    kept = lookForMaps(memory, filterDir, name);
  }
  return kept.holdsMaps;
}

SetRows levelSetsIn(SetMemory& memory, const HeldDir& filterDir, const std::string& namePart,
                    size_t selected, size_t room, const PassHooks& hooks) {
  SetRows rows;
  Reading reading{hooks};
  refreshNames(memory, filterDir, reading);
  takeWatchNews(memory);
  rows.first = selected > room ? selected - room + 1 : 1;
  const std::string pattern = namePart + "*";
  size_t looked = 0;
  for (const std::string& name : memory.names) {
    if (reading.stopped) break;
    if (++looked % setsBetweenLooks == 0 &&
        !reading.goOn(groupedNumber(looked) + " of " + groupedNumber(memory.names.size()) +
                      " directories")) {
      break;
    }
    if (!wildcardMatch(pattern, name)) continue;
    const size_t at = rows.total + 1;
    if (at >= rows.first && at < rows.first + room) {
      const KeptSet& set = countedSet(memory, filterDir, name);
      if (set.holdsMaps) rows.sets.push_back(set.counts);
      rows.total += set.holdsMaps;
    } else {
      rows.total += holdsMaps(memory, filterDir, name);
    }
  }
  rows.stopped = reading.stopped;
  return rows;
}
