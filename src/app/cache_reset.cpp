#include "app/cache_reset.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/compile/progress_line.h"
#include "app/progress_clock.h"
#include "browser/level_scan.h"
#include "mapfile/level_files.h"
#include "platform/listing/file_listing.h"
#include "platform/screen/utf8_cells.h"
#include "text/grouped_number.h"

using Clock = std::chrono::steady_clock;

static constexpr unsigned clockEvery = 64;  // names between two looks at the clock and the stop

// Whether a hidden ".dat" is the cache of a map listed in dir.
static bool isCacheOfAListedMap(const HeldDir& dir, std::string_view name) {
  for (const std::string& map : mapsOfCacheName(name)) {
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
bool resetAttributeCache(const std::string& filter, const HeldDir& shownDir, std::string& told,
                         StopCheck stop) {
  const std::string filterDir = filterDirOf(filter);
  // Without a page drawn yet there is no other directory it could differ from.
  HeldDir now;
  if (shownDir.fd < 0) now = holdDirectory(filterDir);
  const HeldDir& dir = shownDir.fd >= 0 ? shownDir : now;
  const std::string pattern = cacheResetPattern(filter.substr(filterDir.size()));
  const Clock::time_point started = Clock::now();
  ProgressClock progress = startProgressClock(started);
  unsigned long removed = 0, left = 0;
  unsigned sinceLook = 0;
  bool quit = false, stopped = false;
  forEachNameIn(dir, pattern, HiddenFiles::Include, [&](std::string_view name) {
    if (stopped) {
      left += isCacheOfAListedMap(dir, name);  // only counted, to tell how far it went
      return true;
    }
    if (isCacheOfAListedMap(dir, name) && removeName(dir, std::string(name))) {
      ++removed;
    }
    if (++sinceLook < clockEvery) return true;
    sinceLook = 0;
    const StopRequest asked = stop ? stop(StopWhile::Running) : StopRequest::None;
    if (asked == StopRequest::StopAndLeave) {
      quit = true;
      return false;  // what is removed stays removed, the rest stays
    }
    stopped = asked == StopRequest::Stop;
    if (stopped) return true;
    if (progressDue(progress)) showProgressLine(progressText(removed, Clock::now() - started));
    return true;
  });
  if (stopped) {
    told = "Stopped: " + groupedNumber(removed) + " of " + groupedNumber(removed + left) +
           " cache files removed";
  }
  return quit;
}
