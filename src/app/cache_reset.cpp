#include "app/cache_reset.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/compiling.h"
#include "browser/level_scan.h"
#include "platform/file_listing.h"
#include "platform/keyboard.h"
#include "platform/utf8_cells.h"

using Clock = std::chrono::steady_clock;

static constexpr auto firstProgress = std::chrono::milliseconds(100);
static constexpr auto progressEvery = std::chrono::milliseconds(250);
static constexpr unsigned clockEvery = 64;  // names between two looks at the clock and keys

// Whether a hidden ".dat" is the cache of a map listed in dir: "." + base + "-" + attribute +
// ".dat", where base and attribute may both hold dashes, for some base whose map is there.
static bool isCacheOfAListedMap(const HeldDir& dir, std::string_view name) {
  if (name.size() < 7 || name[0] != '.' || !name.ends_with(".dat")) return false;
  const std::string_view middle = name.substr(1, name.size() - 5);
  for (size_t dash = middle.find('-'); dash != std::string_view::npos;
       dash = middle.find('-', dash + 1)) {
    if (dash + 1 == middle.size()) break;
    const std::string map = std::string(middle.substr(0, dash)) + ".map";
    if (admittedIn(dir, map, HiddenFiles::Skip)) return true;
  }
  return false;
}

static std::string progressText(unsigned long removed, Clock::duration took) {
  const double seconds = std::chrono::duration<double>(took).count();
  char text[128];
  std::snprintf(text, sizeof text, "Deleting attribute caches: %lu removed  %.1f s  <Ctrl+C> Stop",
                removed, seconds);
  return text;
}

// Nothing of the directory is held but the entry being read: memory stays the same for a
// hundred caches or a million.
bool resetAttributeCache(const std::string& filter, const HeldDir& shownDir) {
  const std::string filterDir = filterDirOf(filter);
  // Without a page drawn yet there is no other directory it could differ from.
  HeldDir now;
  if (shownDir.fd < 0) now = holdDirectory(filterDir);
  const HeldDir& dir = shownDir.fd >= 0 ? shownDir : now;
  const std::string pattern = filter.substr(filterDir.size()) + ".*.dat";
  const Clock::time_point started = Clock::now();
  Clock::time_point nextProgress = started + firstProgress;
  unsigned long removed = 0;
  unsigned sinceLook = 0;
  bool quit = false;
  forEachNameIn(dir, pattern, HiddenFiles::Include, [&](std::string_view name) {
    if (isCacheOfAListedMap(dir, name) && removeName(dir, std::string(name))) {
      ++removed;
    }
    if (++sinceLook < clockEvery) return true;
    sinceLook = 0;
    const Key stop = takeQueuedKey({keyCtrlC, keyClose});
    if (!stop.empty()) {
      quit = stop == keyClose;
      return false;  // what is removed stays removed, the rest stays
    }
    if (Clock::now() >= nextProgress) {
      showProgressLine(progressText(removed, Clock::now() - started));
      nextProgress = Clock::now() + progressEvery;
    }
    return true;
  });
  return quit;
}
