// Watching (F6): while on, a drawn row whose map changed on disk since watching first saw it,
// and is now newer than its compiled file (or has none), is compiled by itself, as F3 would.
#pragma once
#include <map>
#include <string>

#include "browser/level_scan.h"

struct Watching {
  bool on = false;
  // The map date each drawn map had when watching last saw it: a row merely scrolled into
  // view is seen, not compiled, and a compile that failed is not tried again until the map
  // changes once more.
  std::map<std::string, double> seenAt;
};

void startWatching(Watching& watching);
void stopWatching(Watching& watching);
// Notes the drawn row and tells whether watching compiles it now.
bool watchWantsCompile(Watching& watching, const std::string& mapPath, const LevelRow& row);
