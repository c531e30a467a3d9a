#include "browser/level_scan.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <vector>

#include "browser/attribute_cache.h"
#include "browser/map_listing.h"
#include "mapfile/level_files.h"
#include "platform/files/date_serial.h"
#include "platform/files/file_status.h"
#include "platform/screen/keyboard.h"

static const LevelStatusInfo statusTable[] = {
    {"Level up-to-date", colorGreen,
     "Selected level is already up-to-date. You may recompile by pressing the ENTER key.", true},
    {"Level outdated", colorLightRed,
     "Selected level is presently outdated. You should recompile by pressing the ENTER key.", true},
    {"Needs to be compiled", colorLightRed,
     "Level has never been compiled yet. You should compile by pressing the ENTER key.", true},
    {"Updating level...", colorYellow, "Selected level is being updated.", false},
    {"Compiling level...", colorYellow, "Selected level is being compiled.", false},
};

static constexpr uint32_t maxDrawnRows = 25;

static uint32_t absoluteDifference(uint32_t a, uint32_t b) {
  return a > b ? a - b : b - a;
}

LevelRow namedLevelRow(const std::string& mapFileName, const std::string& attribute) {
  LevelRow row;
  row.mapFileName = mapFileName;
  row.baseName = levelBaseOf(mapFileName);
  row.compiledName = compiledPathOf(mapFileName);
  if (!attribute.empty()) row.cacheName = cacheNameOf(row.baseName, attribute);
  return row;
}

const LevelStatusInfo& statusInfo(LevelStatus status) {
  return statusTable[static_cast<int>(status)];
}

std::string filterDirOf(const std::string& filter) {
  const size_t separator = filter.find_last_of("/\\");
  return separator == std::string::npos ? "" : filter.substr(0, separator + 1);
}

bool rowInWindow(uint32_t index, uint32_t selectedIndex, uint32_t previousCount) {
  const uint32_t i = index, s = selectedIndex, p = previousCount;
  if (absoluteDifference(i, s) < 13) return true;
  if (i <= 25 && s < 13) return true;
  // p - 13 wraps below 13 on purpose: then no selection exceeds it.
  return absoluteDifference(i, p) < 25 && s > uint32_t(p - 13u);
}

uint32_t drawnSpanStart(uint32_t selectedIndex, uint32_t previousCount, uint32_t listedCount) {
  const uint32_t s = selectedIndex, p = previousCount;
  // The lowest admitted row: an unchanged count stays exact, even with the selection past the end.
  uint32_t lowest = s < 13 ? 1 : s - 12;
  if (s > uint32_t(p - 13u)) lowest = std::min(lowest, p > 25 ? p - 24 : 1u);
  if (listedCount < s || s < lowest || s - lowest < maxDrawnRows) return lowest;
  // The selection lies past the previous count (maps vanished and came back): the span ends on
  // it, inside the unbroken run of admitted rows that holds it.
  uint32_t run = s - 12;
  if (run <= 25 || p >= run - 25) run = std::min(run, p > 25 ? p - 24 : 1u);
  return std::max(s - (maxDrawnRows - 1), run);
}

bool rowDrawn(uint32_t index, uint32_t selectedIndex, uint32_t previousCount, uint32_t spanStart) {
  return rowInWindow(index, selectedIndex, previousCount) && index >= spanStart &&
         index - spanStart < maxDrawnRows;
}

bool compiledOlder(const LevelRow& row) {
  if (row.compiledDate != row.mapDate) return row.compiledDate < row.mapDate;
  return row.compiledTime < row.mapTime;
}

LevelStatus levelStatusOf(const LevelRow& row, BatchKind batch) {
  const bool compileAll = batch == BatchKind::All;
  const bool compileOutdated = batch == BatchKind::Outdated;
  if (!row.compiledExists) {
    return compileAll || compileOutdated ? LevelStatus::Compiling : LevelStatus::NeverCompiled;
  }
  if (compileAll) return LevelStatus::Updating;
  if (!compiledOlder(row)) return LevelStatus::UpToDate;
  return compileOutdated ? LevelStatus::Updating : LevelStatus::Outdated;
}

// The date of a name in dir, links followed as a path's would be; 0 when it has none. A file
// that is no link costs one look, as a missing one does; linked says a link was on the way.
static FileDate dateIn(const HeldDir& dir, const std::string& name, bool& linked,
                       bool* regular = nullptr) {
  FileStatus info;
  bool found = statAt(dir, name, info, false);
  linked = found && info.kind == FileKind::Link;
  if (linked) found = statAt(dir, name, info, true);
  if (regular != nullptr) *regular = found && info.kind == FileKind::Regular;
  return found ? fileDateOfTime(info.modified) : FileDate{};
}

static bool lookUpCompiled(const HeldDir& dir, LevelRow& row) {
  bool linked = false;
  const FileDate compiled = dateIn(dir, row.compiledName, linked, &row.compiledExists);
  row.compiledDate = compiled.serial;
  row.compiledTime = compiled.nanoseconds;
  return linked;
}

void lookAtCompiled(const HeldDir& dir, LevelRow& row) {
  lookUpCompiled(dir, row);
}

// Dates a later pass may take again: while the listing's watch has seen no entry of the
// directory change, and for a second at most, so that a change no watch reports (a write not yet
// closed, a file changed through a hard link elsewhere) shows by the next key after a pause.
static constexpr auto lookedLifetime = std::chrono::seconds(1);

static bool lookedStillHold(const BrowserMemory& memory,
                            std::chrono::steady_clock::time_point now) {
  return memory.lookedGeneration != 0 && memory.lookedGeneration == memory.listing->generation &&
         now - memory.lookedAt < lookedLifetime;
}

// The row's dates from the last pass, searched from where the previous row's were found: the
// rows come in the same order.
static bool takeLooked(const std::vector<LookedRow>& looked, size_t& from, LevelRow& row) {
  for (size_t n = 0; n < looked.size(); ++n) {
    const size_t at = (from + n) % looked.size();
    if (looked[at].mapFileName != row.mapFileName) continue;
    row.mapDate = looked[at].map.serial;
    row.mapTime = looked[at].map.nanoseconds;
    row.compiledDate = looked[at].compiled.serial;
    row.compiledTime = looked[at].compiled.nanoseconds;
    row.compiledExists = looked[at].compiledExists;
    from = at + 1;
    return true;
  }
  return false;
}

// Looks up the row's two files; true when neither was reached through a link.
static bool lookUpRow(BrowserMemory& memory, const HeldDir& dir, LevelRow& row) {
  bool linked = false;
  const FileDate map = dateIn(dir, row.mapFileName, linked);
  row.mapDate = map.serial;
  row.mapTime = map.nanoseconds;
  memory.rowLooks += 2;
  return !lookUpCompiled(dir, row) && !linked;
}

// Every drawn row's dates: looked up through the held directory, or taken from the last pass
// where they still hold. The generation is the one the listing's refresh of this pass left, so a
// change after it is news to the next refresh.
static void dateRows(BrowserMemory& memory, std::vector<LevelRow>& rows, const HeldDir& dir) {
  const auto now = std::chrono::steady_clock::now();
  const bool reuse = lookedStillHold(memory, now);
  std::vector<LookedRow> looked;
  size_t from = 0;
  for (LevelRow& row : rows) {
    if (reuse && takeLooked(memory.looked, from, row)) {
      looked.push_back({row.mapFileName,
                        {row.mapDate, row.mapTime},
                        {row.compiledDate, row.compiledTime},
                        row.compiledExists});
      continue;
    }
    if (!lookUpRow(memory, dir, row)) continue;
    looked.push_back({row.mapFileName,
                      {row.mapDate, row.mapTime},
                      {row.compiledDate, row.compiledTime},
                      row.compiledExists});
  }
  if (!reuse) memory.lookedAt = now;
  memory.looked.swap(looked);
  memory.lookedGeneration = memory.listing->generation;
}

// Ctrl+C stops a count as it stops a compile; the close button too, left pending so that the
// command loop then ends the program.
static bool countStopWanted() {
  return !takeQueuedKey({keyCtrlC}).empty() || keyPending({keyClose});
}

// The dates of every drawn row, then their counts, taken side by side for the maps whose caches
// are not fresh.
static void readRows(BrowserMemory& memory, std::vector<LevelRow>& rows, const HeldDir& dir,
                     const std::string& attribute) {
  dateRows(memory, rows, dir);
  if (attribute.empty()) return;
  std::vector<CountedMap> maps;
  for (const LevelRow& row : rows) maps.push_back({row.mapFileName, row.cacheName, row.mapDate});
  const std::vector<AttributeCount> counts =
      cachedAttributeCountsUnlessStopped(memory, dir, maps, attribute, countStopWanted);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].attributeCount = counts[i].count;
    rows[i].attributeScanned = counts[i].scanned;
    rows[i].countCached = counts[i].cacheWritten;
  }
}

GatheredRows gatherRows(BrowserMemory& memory, const BrowserView& view) {
  const std::string filterDir = filterDirOf(view.filter);
  return gatherRows(memory, view, filterDir, holdDirectory(filterDir));
}

GatheredRows gatherRows(BrowserMemory& memory, const BrowserView& view,
                        const std::string& filterDir, const HeldDir& dir) {
  const uint32_t s = view.selectedIndex, p = view.previousCount;
  GatheredRows gathered;
  const MapSelection maps = mapsMatching(*memory.listing, view.filter, dir, filterDir);
  gathered.listedCount = uint32_t(maps.count);
  // The count is known before any row is drawn, so only the drawn rows are looked at: which
  // span they form depends on whether the listing reaches the selected row.
  const uint32_t spanStart = drawnSpanStart(s, p, gathered.listedCount);
  std::vector<LevelRow>& rows = gathered.rows;
  for (uint32_t index = spanStart;
       index <= gathered.listedCount && index - spanStart < maxDrawnRows; ++index) {
    if (!rowInWindow(index, s, p)) continue;
    rows.push_back(namedLevelRow(std::string(selectedMap(maps, index - 1)), view.attribute));
    rows.back().index = index;
  }
  readRows(memory, rows, dir, view.attribute);
  return gathered;
}
