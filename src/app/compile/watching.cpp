/*
 * Tells from the file stamps handed in on each pass when a map's save is finished, and remembers
 * which text of it was compiled last. The first look at a map sets a baseline; a later difference
 * opens a save, which watchSeesSave reports once the file has settled. noteCompiled then replaces
 * the map's entry with a new baseline. All state lives in Watching, and both starting and stopping
 * empty it.
 */
#include "app/compile/watching.h"

void startWatching(Watching& watching) {
  watching.on = true;
  watching.maps.clear();
  watching.beingWritten.clear();
}

void stopWatching(Watching& watching) {
  watching.on = false;
  watching.maps.clear();
  watching.beingWritten.clear();
}

static WatchedMap seenOnly(const FileStamp& seen, const std::optional<uint64_t>& text) {
  WatchedMap map;
  map.seen = seen;
  map.compiledText = text;
  return map;
}

// A save under way: its writer still holds the map, or it changed or was closed within the
// quiet moment.
static bool saveStillGoing(const Watching& watching, const std::string& mapPath, WatchedMap& map,
                           const FileStamp& now, WatchClock::time_point at) {
  const bool writing = watching.beingWritten.count(mapPath) != 0;
  // map.writing still holds the previous look's answer, so the look that finds the writer gone
  // restarts the wait too: held at 1000 ms and free at 1100, the save is whole from 1300.
  if (!map.saving || modifiedSince(map.saved, now) || writing || map.writing) {
    map.saving = true;
    map.saved = now;
    map.stillSince = at;
    map.writing = writing;
    return true;
  }
  return at - map.stillSince < saveQuietMoment;
}

bool watchSeesSave(Watching& watching, const std::string& mapPath, const FileStamp& now,
                   WatchClock::time_point at) {
  if (!watching.on) return false;
  const auto [map, first] = watching.maps.try_emplace(mapPath, seenOnly(now, std::nullopt));
  if (first) return false;
  WatchedMap& watched = map->second;
  // An open save goes on even when the stamp equals the baseline again; otherwise a file put back
  // as it was would stay saving.
  if (!watched.saving && !modifiedSince(watched.seen, now)) return false;
  if (saveStillGoing(watching, mapPath, watched, now, at)) return false;
  watched.saving = false;
  if (!modifiedSince(watched.seen, now)) return false;  // put back as it was
  // Moving the baseline makes each save answer true once, so the caller must act on it now.
  watched.seen = now;
  return true;
}

bool watchSeesSave(Watching& watching, const std::string& mapPath, const FileStamp& now) {
  return watchSeesSave(watching, mapPath, now, WatchClock::now());
}

std::optional<WatchClock::time_point> nextSaveLook(const Watching& watching,
                                                   WatchClock::time_point at) {
  std::optional<WatchClock::time_point> next;
  if (!watching.on) return next;
  for (const auto& [mapPath, map] : watching.maps) {
    if (!map.saving || map.writing) continue;  // its writer's close wakes the next pass
    // Past due and still waiting: its row was not drawn, and only a pass that draws it looks.
    const WatchClock::time_point due = map.stillSince + saveQuietMoment;
    if (due <= at) continue;
    if (!next || due < *next) next = due;
  }
  return next;
}

bool saveUnderWay(const Watching& watching) {
  for (const auto& [mapPath, map] : watching.maps) {
    if (map.saving) return true;
  }
  return false;
}

bool textCompiled(const Watching& watching, const std::string& mapPath,
                  const std::optional<uint64_t>& text) {
  const auto map = watching.maps.find(mapPath);
  // Two empty optionals compare equal, so without the first test an unreadable text would match a
  // map that was only seen.
  return text && map != watching.maps.end() && map->second.compiledText == text;
}

void noteCompiled(Watching& watching, const std::string& mapPath, const FileStamp& read,
                  const FileStamp& after, const std::optional<uint64_t>& text) {
  // The baseline is the stamp from before the compile: with after in its place, a save made
  // meanwhile would look unchanged and never be reported.
  WatchedMap& map = watching.maps[mapPath] = seenOnly(read, text);
  map.savedDuringCompile = modifiedSince(read, after);
  if (!map.savedDuringCompile) return;
  // That save settles as any other, from now on.
  map.saving = true;
  map.saved = after;
  map.stillSince = WatchClock::now();
}

bool savedDuringCompile(const Watching& watching, const std::string& mapPath) {
  const auto map = watching.maps.find(mapPath);
  return map != watching.maps.end() && map->second.savedDuringCompile;
}
