#include "app/watching.h"

void startWatching(Watching& watching) {
  watching.on = true;
  watching.seenAt.clear();
}

void stopWatching(Watching& watching) {
  watching.on = false;
  watching.seenAt.clear();
}

bool watchWantsCompile(Watching& watching, const std::string& mapPath, const LevelRow& row) {
  if (!watching.on) return false;
  const auto [seen, first] = watching.seenAt.try_emplace(mapPath, row.mapDate);
  if (first || seen->second == row.mapDate) return false;
  seen->second = row.mapDate;
  // Outdated as F3 sees it: a missing compiled file has the date 0.
  return compiledOlder(row);
}
