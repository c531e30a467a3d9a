#include "browser/level_scan.h"

#include <algorithm>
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

// The dates of every drawn row, then their counts, taken side by side for the maps whose caches
// are not fresh.
// The date of a name in dir, links followed as a path's would be; 0 when it has none.
static FileDate dateIn(const HeldDir& dir, const std::string& name, bool* regular = nullptr) {
  FileStatus info;
  const bool found = statAt(dir, name, info, true);
  if (regular != nullptr) *regular = found && info.kind == FileKind::Regular;
  return found ? fileDateOfTime(info.modified) : FileDate{};
}

void lookAtCompiled(const HeldDir& dir, LevelRow& row) {
  const FileDate compiled = dateIn(dir, row.compiledName, &row.compiledExists);
  row.compiledDate = compiled.serial;
  row.compiledTime = compiled.nanoseconds;
}

// Ctrl+C stops a count as it stops a compile; the close button too, left pending so that the
// command loop then ends the program.
static bool countStopWanted() {
  return !takeQueuedKey({keyCtrlC}).empty() || keyPending({keyClose});
}

// One look at each file of every drawn row, through the held directory, then their counts,
// taken side by side for the maps whose caches are not fresh.
static void readRows(BrowserMemory& memory, std::vector<LevelRow>& rows, const HeldDir& dir,
                     const std::string& attribute) {
  for (LevelRow& row : rows) {
    const FileDate map = dateIn(dir, row.mapFileName);
    row.mapDate = map.serial;
    row.mapTime = map.nanoseconds;
    lookAtCompiled(dir, row);
  }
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
