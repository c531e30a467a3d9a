#include "browser/level_scan.h"

#include <algorithm>
#include <vector>

#include "app/app_state.h"
#include "app/compiling.h"
#include "browser/attribute_cache.h"
#include "browser/map_listing.h"
#include "browser/screen_layout.h"
#include "platform/date_serial.h"
#include "platform/file_listing.h"
#include "platform/path_helpers.h"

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

static const char* const noMapsMessage =
    "No map files exist. Adjust your filter, or make a new level/hole.";

static constexpr uint32_t maxDrawnRows = 25;

static uint32_t absoluteDifference(uint32_t a, uint32_t b) {
  return a > b ? a - b : b - a;
}

LevelRow namedLevelRow(const std::string& mapFileName) {
  LevelRow row;
  row.mapFileName = mapFileName;
  row.baseName = mapFileName.size() >= 4 ? mapFileName.substr(0, mapFileName.size() - 4) : "";
  row.compiledName = row.baseName + ".sol";
  if (!app.attribute.empty()) row.cacheName = "." + row.baseName + "-" + app.attribute + ".dat";
  return row;
}

// batchStep, then the cursor and colours back where the row began: a goal radius question
// prints over the command line, and the row must not follow it there.
static void batchStepInPlace(const std::string& mapPath, const LevelRow& row) {
  const int cursorRow = screen.cursorRow, cursorColumn = screen.cursorColumn;
  const Color foreground = screen.foreground, background = screen.background;
  batchStep(mapPath, row.mapDate, row.compiledDate);
  if (screen.cursorRow != cursorRow || screen.cursorColumn != cursorColumn) {
    locate(cursorRow, cursorColumn);
  }
  setColor(foreground, background, keepNone);
}

// Reads, counts, compiles and prints one row that the window draws.
static void drawRow(LevelRow& row) {
  const bool selected = row.index == app.selectedIndex;
  const std::string mapPath = app.filterDir + row.mapFileName;
  const std::string compiledPath = app.filterDir + row.compiledName;
  if (selected) app.selectedPath = mapPath;
  startLevelRow(row, selected);
  row.mapDate = fileDateSerial(mapPath);
  row.compiledDate = fileDateSerial(compiledPath);
  if (!app.attribute.empty()) {
    row.attributeCount =
        cachedAttributeCount(app.filterDir, row.mapFileName, row.cacheName, row.mapDate);
  }
  batchStepInPlace(mapPath, row);
  row.compiledExists = fileExists(compiledPath);
  row.status = levelStatusOf(row.compiledExists, row.mapDate, row.compiledDate, app.lastKey);
  // A compile just now changed the file: show its real date, not the one read before.
  if (app.compilePass) row.compiledDate = fileDateSerial(compiledPath);
  printLevelRow(row);
  if (selected) {
    const LevelStatusInfo& info = statusInfo(row.status);
    app.selectionMessage = info.selectionMessage;
    app.mayCompile = info.mayCompile;
  }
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

LevelStatus levelStatusOf(bool compiledExists, double mapDate, double compiledDate,
                          const Key& lastKey) {
  const bool compileAll = lastKey == keyF2;
  const bool compileOutdated = lastKey == keyF3;
  if (!compiledExists) {
    return compileAll || compileOutdated ? LevelStatus::Compiling : LevelStatus::NeverCompiled;
  }
  if (compileAll) return LevelStatus::Updating;
  if (compiledDate >= mapDate) return LevelStatus::UpToDate;
  return compileOutdated ? LevelStatus::Updating : LevelStatus::Outdated;
}

static void drawListed(uint32_t index, std::string_view name) {
  LevelRow row = namedLevelRow(std::string(name));
  row.index = index;
  drawRow(row);
}

void scanLevels() {
  const uint32_t s = app.selectedIndex, p = app.previousCount;
  const MapSelection maps = mapsMatching(app.filter, app.filterDir);
  const uint32_t listed = uint32_t(maps.count);
  // The count is known before any row is drawn, so only the drawn rows are looked at: which
  // span they form depends on whether the listing reaches the selected row.
  const uint32_t spanStart = drawnSpanStart(s, p, listed);
  for (uint32_t index = spanStart; index <= listed && index - spanStart < maxDrawnRows; ++index) {
    app.listedCount = index;
    if (rowInWindow(index, s, p)) drawListed(index, selectedMap(maps, index - 1));
  }
  app.listedCount = listed;
  if (app.listedCount == 0) {
    app.selectionMessage = noMapsMessage;
    app.mayCompile = false;
  }
}
