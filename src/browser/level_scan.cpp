#include "browser/level_scan.h"

#include <algorithm>

#include "browser/attribute_cache.h"
#include "platform/date_serial.h"
#include "platform/file_listing.h"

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

static constexpr uint32_t mapListingMask = attrReadOnly | attrArchive;
static constexpr uint32_t maxDrawnRows = 25;

static uint32_t absoluteDifference(uint32_t a, uint32_t b) {
  return a > b ? a - b : b - a;
}

LevelRow namedLevelRow(const std::string& mapFileName, const std::string& attribute) {
  LevelRow row;
  row.mapFileName = mapFileName;
  row.baseName = mapFileName.size() >= 4 ? mapFileName.substr(0, mapFileName.size() - 4) : "";
  row.compiledName = row.baseName + ".sol";
  if (!attribute.empty()) row.cacheName = "." + row.baseName + "-" + attribute + ".dat";
  return row;
}

// The dates and the count of a row the window draws.
static void readRow(LevelRow& row, const std::string& filterDir, const std::string& attribute) {
  row.mapDate = fileDateSerial(filterDir + row.mapFileName);
  row.compiledDate = fileDateSerial(filterDir + row.compiledName);
  if (!attribute.empty()) {
    row.attributeCount =
        cachedAttributeCount(filterDir, row.mapFileName, row.cacheName, row.mapDate, attribute);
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

uint32_t drawnSpanStart(uint32_t selectedIndex, uint32_t previousCount) {
  const uint32_t s = selectedIndex, p = previousCount;
  // The lowest admitted row: an unchanged count stays exact, even with the selection past the end.
  uint32_t lowest = s < 13 ? 1 : s - 12;
  if (s > uint32_t(p - 13u)) lowest = std::min(lowest, p > 25 ? p - 24 : 1u);
  return lowest;
}

bool rowDrawn(uint32_t index, uint32_t selectedIndex, uint32_t previousCount, uint32_t spanStart) {
  return rowInWindow(index, selectedIndex, previousCount) && index >= spanStart &&
         index - spanStart < maxDrawnRows;
}

LevelStatus levelStatusOf(bool compiledExists, double mapDate, double compiledDate,
                          BatchKind batch) {
  const bool compileAll = batch == BatchKind::All;
  const bool compileOutdated = batch == BatchKind::Outdated;
  if (!compiledExists) {
    return compileAll || compileOutdated ? LevelStatus::Compiling : LevelStatus::NeverCompiled;
  }
  if (compileAll) return LevelStatus::Updating;
  if (compiledDate >= mapDate) return LevelStatus::UpToDate;
  return compileOutdated ? LevelStatus::Updating : LevelStatus::Outdated;
}

uint32_t scanLevels(const BrowserView& view, const std::function<void(LevelRow&)>& drawRow) {
  const std::string filterDir = filterDirOf(view.filter);
  const uint32_t spanStart = drawnSpanStart(view.selectedIndex, view.previousCount);
  uint32_t listedCount = 0;
  std::string name = listFiles(view.filter + "*.map", mapListingMask);
  while (!name.empty()) {
    listedCount += 1;
    // A row the window leaves out costs its name only: its other names are never used.
    if (rowDrawn(listedCount, view.selectedIndex, view.previousCount, spanStart)) {
      LevelRow row = namedLevelRow(name, view.attribute);
      row.index = listedCount;
      readRow(row, filterDir, view.attribute);
      drawRow(row);
    }
    name = listFiles("", mapListingMask);
  }
  return listedCount;
}
