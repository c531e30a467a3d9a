// Watching (F6): while on, a drawn row whose map was saved since watching last saw it, is now
// newer than its compiled file (or has none) and holds a text its last compile did not read, is
// compiled by itself, as F3 would; a map saved while that compile ran is compiled again.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/files/file_stamp.h"

struct WatchedMap {
  FileStamp seen;  // the map's file as watching last saw it
  // The text the map's last compile under watching read: a touch, or the same text saved
  // again, is no reason to compile, and a compile that failed waits for another text.
  std::optional<uint64_t> compiledText;
};

struct Watching {
  bool on = false;
  // Every drawn map watching has seen: a row merely scrolled into view is seen, not compiled.
  std::map<std::string, WatchedMap> maps;
};

void startWatching(Watching& watching);
void stopWatching(Watching& watching);
// Notes the map's file as a pass sees it; true when it was seen before and modified since.
bool watchSeesSave(Watching& watching, const std::string& mapPath, const FileStamp& now);
// True when a compile under watching read this very text of the map last.
bool textCompiled(const Watching& watching, const std::string& mapPath,
                  const std::optional<uint64_t>& text);
// A compile of the text has ended; after is the map's file as it was then.
void noteCompiled(Watching& watching, const std::string& mapPath, const FileStamp& after,
                  const std::optional<uint64_t>& text);
