/*
 * Remembers for each map path the file stamp last seen and the text hash last compiled, in a
 * Watching the caller owns. Starting and stopping both empty it.
 */
#include "app/compile/watching.h"

void startWatching(Watching& watching) {
  watching.on = true;
  watching.maps.clear();
}

void stopWatching(Watching& watching) {
  watching.on = false;
  watching.maps.clear();
}

bool watchSeesSave(Watching& watching, const std::string& mapPath, const FileStamp& now) {
  if (!watching.on) return false;
  // An entry already there is left untouched, so its older stamp can still be compared with now.
  const auto [map, first] = watching.maps.try_emplace(mapPath, WatchedMap{now, std::nullopt});
  if (first || !modifiedSince(map->second.seen, now)) return false;
  map->second.seen = now;
  return true;
}

bool textCompiled(const Watching& watching, const std::string& mapPath,
                  const std::optional<uint64_t>& text) {
  const auto map = watching.maps.find(mapPath);
  // Two empty optionals compare equal, so an unreadable text must be ruled out first.
  return text && map != watching.maps.end() && map->second.compiledText == text;
}

void noteCompiled(Watching& watching, const std::string& mapPath, const FileStamp& after,
                  const std::optional<uint64_t>& text) {
  watching.maps[mapPath] = WatchedMap{after, text};
}
