// Watching (F6): while on, a drawn row whose map was saved since watching last saw it, is now
// newer than its compiled file (or has none) and holds a text its last compile did not read, is
// compiled by itself, as F3 would; a map saved while that compile ran is compiled again.
// A save counts once it is whole: no process holds the map open for writing as far as the
// directory's events tell, and the map then held still for a quiet moment.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "platform/files/file_stamp.h"

using WatchClock = std::chrono::steady_clock;

// How long a saved map must hold still: an editor's save of several steps (rename away, write,
// remove the backup) falls within it and is one save.
inline constexpr auto saveQuietMoment = std::chrono::milliseconds(200);

struct WatchedMap {
  FileStamp seen;  // the map's file as watching last saw it
  // The text the map's last compile under watching read: a touch, or the same text saved
  // again, is no reason to compile, and a compile that failed waits for another text.
  std::optional<uint64_t> compiledText;
  // Saved while that compile ran: compiled again though its compiled file is the newer.
  bool savedDuringCompile = false;
  // A save seen and not yet whole: the file as last seen, and since when it held still.
  bool saving = false;
  FileStamp saved;
  WatchClock::time_point stillSince;
  bool writing = false;  // a process held it open for writing at the last look
};

struct Watching {
  bool on = false;
  // Every drawn map watching has seen: a row merely scrolled into view is seen, not compiled.
  std::map<std::string, WatchedMap> maps;
  // The maps some process holds open for writing, by the directory's events this pass.
  std::set<std::string> beingWritten;
};

void startWatching(Watching& watching);
void stopWatching(Watching& watching);
// Notes the map's file as a pass sees it at that moment; true when it was seen before, was
// saved since, and the save is whole: closed by its writer and still for the quiet moment.
bool watchSeesSave(Watching& watching, const std::string& mapPath, const FileStamp& now,
                   WatchClock::time_point at);
bool watchSeesSave(Watching& watching, const std::string& mapPath, const FileStamp& now);
// When the next save in progress has held still long enough to be looked at again; none when
// no save waits, or each one waits for its writer or for a pass that draws its row.
std::optional<WatchClock::time_point> nextSaveLook(const Watching& watching,
                                                   WatchClock::time_point at);
// True while some save seen has not yet been compiled or found unchanged.
bool saveUnderWay(const Watching& watching);
// True when a compile under watching read this very text of the map last.
bool textCompiled(const Watching& watching, const std::string& mapPath,
                  const std::optional<uint64_t>& text);
// A compile of the text has ended; read is the map's file as that compile read it, so that a
// save made while it ran (the map is after, now) is seen as a save by the next passes.
void noteCompiled(Watching& watching, const std::string& mapPath, const FileStamp& read,
                  const FileStamp& after, const std::optional<uint64_t>& text);
// True when the map was saved while its last compile under watching ran.
bool savedDuringCompile(const Watching& watching, const std::string& mapPath);
