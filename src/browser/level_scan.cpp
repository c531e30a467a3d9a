#include "browser/level_scan.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <string_view>
#include <vector>

#include "browser/attribute_cache.h"
#include "browser/map_listing.h"
#include "mapfile/level_files.h"
#include "platform/files/date_serial.h"
#include "platform/files/file_status.h"

// Each status beside its row, so that the check below holds the rows to the enum's order.
struct StatusRow {
  LevelStatus status;
  LevelStatusInfo info;
};

static constexpr StatusRow statusTable[] = {
    {LevelStatus::UpToDate,
     {"Level up-to-date", colorGreen,
      "Selected level is already up-to-date. You may recompile by pressing the ENTER key.", true}},
    {LevelStatus::Outdated,
     {"Level outdated", colorLightRed,
      "Selected level is presently outdated. You should recompile by pressing the ENTER key.",
      true}},
    {LevelStatus::NeverCompiled,
     {"Needs to be compiled", colorLightRed,
      "Level has never been compiled yet. You should compile by pressing the ENTER key.", true}},
    {LevelStatus::Updating,
     {"Updating level...", colorYellow, "Selected level is being updated.", false}},
    {LevelStatus::Compiling,
     {"Compiling level...", colorYellow, "Selected level is being compiled.", false}},
};

static constexpr bool rowsInStatusOrder() {
  for (size_t i = 0; i < std::size(statusTable); ++i) {
    if (static_cast<size_t>(statusTable[i].status) != i) return false;
  }
  return true;
}
static_assert(std::size(statusTable) == static_cast<size_t>(LevelStatus::Compiling) + 1,
              "a row for every status");
static_assert(rowsInStatusOrder(), "a status's row sits at its place in the enum");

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
  return statusTable[static_cast<size_t>(status)].info;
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

bool lookAtCompiled(const HeldDir& dir, LevelRow& row) {
  bool linked = false;
  const FileDate compiled = dateIn(dir, row.compiledName, linked, &row.compiledExists);
  row.compiledDate = compiled.serial;
  row.compiledTime = compiled.nanoseconds;
  return linked;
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

// The row's entry from the last pass, searched from where the previous row's was found: the
// rows come in the same order.
static const LookedRow* lookedRowOf(const std::vector<LookedRow>& looked, size_t& from,
                                    const LevelRow& row) {
  for (size_t n = 0; n < looked.size(); ++n) {
    const size_t at = (from + n) % looked.size();
    if (looked[at].mapFileName != row.mapFileName) continue;
    from = at + 1;
    return &looked[at];
  }
  return nullptr;
}

static void takeDates(const LookedRow& looked, LevelRow& row) {
  row.mapDate = looked.map.serial;
  row.mapTime = looked.map.nanoseconds;
  row.compiledDate = looked.compiled.serial;
  row.compiledTime = looked.compiled.nanoseconds;
  row.compiledExists = looked.compiledExists;
}

// Looks up the row's two files; true when neither was reached through a link.
static bool lookUpRow(const HeldDir& dir, LevelRow& row) {
  bool linked = false;
  const FileDate map = dateIn(dir, row.mapFileName, linked);
  row.mapDate = map.serial;
  row.mapTime = map.nanoseconds;
  return !lookAtCompiled(dir, row) && !linked;
}

LevelRow datedLevelRow(const HeldDir& dir, const std::string& mapFileName) {
  LevelRow row = namedLevelRow(mapFileName, "");
  lookUpRow(dir, row);
  return row;
}

bool needsCompileIn(const HeldDir& dir, const std::string& mapFileName) {
  const LevelRow row = datedLevelRow(dir, mapFileName);
  return !row.compiledExists || compiledOlder(row);
}

// How a drawn row came by its dates and count.
struct RowSource {
  bool keep = false;     // no link on the way: a later pass may take the dates again
  bool counted = false;  // the count too, taken from the last pass
};

// Every drawn row's dates: looked up through the held directory, or taken from the last pass
// where they still hold, with its count where that one came from a cache file.
static std::vector<RowSource> dateRows(BrowserMemory& memory, std::vector<LevelRow>& rows,
                                       const HeldDir& dir, const std::string& attribute,
                                       bool reuse) {
  std::vector<RowSource> sources(rows.size());
  size_t from = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    LevelRow& row = rows[i];
    const LookedRow* looked = reuse ? lookedRowOf(memory.looked, from, row) : nullptr;
    if (looked == nullptr) {
      sources[i].keep = lookUpRow(dir, row);
      continue;
    }
    takeDates(*looked, row);
    sources[i] = {true, looked->counted && memory.lookedAttribute == attribute};
    if (sources[i].counted) row.attributeCount = looked->count;
  }
  return sources;
}

// Keeps the rows' dates for the next pass, with the generation the listing's refresh of this
// pass left: a change after that refresh is news to the next one.
static void keepLooked(BrowserMemory& memory, const std::vector<LevelRow>& rows,
                       const std::vector<RowSource>& sources, const std::string& attribute) {
  std::vector<LookedRow> looked;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!sources[i].keep) continue;
    const LevelRow& row = rows[i];
    // Only a count its cache file holds: one kept in memory is tried on its cache again.
    const bool counted = !attribute.empty() && row.attributeScanned && row.countCached;
    looked.push_back({row.mapFileName,
                      {row.mapDate, row.mapTime},
                      {row.compiledDate, row.compiledTime},
                      row.compiledExists,
                      counted,
                      row.attributeCount});
  }
  memory.looked.swap(looked);
  memory.lookedAttribute = attribute;
  memory.lookedGeneration = memory.listing->generation;
}

// Counts the rows not counted yet, taken side by side for the maps whose caches are not fresh;
// true when some cache could not be written for want of room.
static bool countRows(BrowserMemory& memory, std::vector<LevelRow>& rows,
                      const std::vector<RowSource>& sources, const HeldDir& dir,
                      const std::string& attribute, const PassHooks& hooks) {
  std::vector<CountedMap> maps;
  std::vector<size_t> at;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (sources[i].counted) continue;
    maps.push_back({rows[i].mapFileName, rows[i].cacheName, rows[i].mapDate});
    at.push_back(i);
  }
  if (maps.empty()) return false;
  const std::vector<AttributeCount> counts =
      cachedAttributeCounts(memory, dir, maps, attribute,
                            [&hooks] { return hooks.stopWanted != nullptr && hooks.stopWanted(); });
  bool noRoom = false;
  for (size_t k = 0; k < at.size(); ++k) {
    LevelRow& row = rows[at[k]];
    row.attributeCount = counts[k].count;
    row.attributeScanned = counts[k].scanned;
    row.countCached = counts[k].cacheWritten;
    noRoom = noRoom || counts[k].noRoomForCache;
  }
  return noRoom;
}

// The dates of every drawn row, then their counts; true as countRows.
static bool readRows(BrowserMemory& memory, std::vector<LevelRow>& rows, const HeldDir& dir,
                     const std::string& attribute, const PassHooks& hooks) {
  const auto now = std::chrono::steady_clock::now();
  const bool reuse = lookedStillHold(memory, now);
  const std::vector<RowSource> sources = dateRows(memory, rows, dir, attribute, reuse);
  const bool noRoom = !attribute.empty() && countRows(memory, rows, sources, dir, attribute, hooks);
  if (!reuse) memory.lookedAt = now;
  keepLooked(memory, rows, sources, attribute);
  return noRoom;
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
  gathered.noRoomForCaches = readRows(memory, rows, dir, view.attribute, view.hooks);
  return gathered;
}

std::vector<std::string> listedMapNames(BrowserMemory& memory, const std::string& filter,
                                        const std::string& filterDir, const HeldDir& dir) {
  const MapSelection maps = mapsMatching(*memory.listing, filter, dir, filterDir);
  std::vector<std::string> names;
  names.reserve(maps.count);
  for (size_t i = 0; i < maps.count; ++i) names.emplace_back(selectedMap(maps, i));
  return names;
}
