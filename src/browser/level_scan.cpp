#include "browser/level_scan.h"

#include <algorithm>
#include <functional>
#include <vector>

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

struct HeldRow {
  uint32_t index;
  std::string name;
};

// A row's names, dates and count, then the row to drawRow.
static void reportRow(const BrowserView& view, uint32_t index, const std::string& name,
                      const std::function<void(LevelRow&)>& drawRow) {
  LevelRow row = namedLevelRow(name, view.attribute);
  row.index = index;
  readRow(row, filterDirOf(view.filter), view.attribute);
  drawRow(row);
}

uint32_t scanLevels(const BrowserView& view, const std::function<void(LevelRow&)>& drawRow) {
  const uint32_t s = view.selectedIndex, p = view.previousCount;
  const uint32_t lowest = drawnSpanStart(s, p, 0);
  const uint32_t ending = drawnSpanStart(s, p, s);
  uint32_t spanStart = lowest;
  // Which span is drawn depends on whether the listing still reaches the selected row; until it
  // shows, the rows of either span wait as names (50 at most).
  bool holding = ending != lowest;
  std::vector<HeldRow> held;
  const auto reportHeld = [&](uint32_t start) {
    for (const HeldRow& row : held) {
      if (rowDrawn(row.index, s, p, start)) reportRow(view, row.index, row.name, drawRow);
    }
  };
  uint32_t listedCount = 0;
  std::string name = listFiles(view.filter + "*.map", HiddenFiles::Skip);
  while (!name.empty()) {
    listedCount += 1;
    if (holding && listedCount == s) {
      holding = false;
      spanStart = ending;
      reportHeld(spanStart);
    }
    // A row the window leaves out costs its name only: its other names are never used.
    if (holding) {
      if (rowDrawn(listedCount, s, p, lowest) || rowDrawn(listedCount, s, p, ending)) {
        held.push_back(HeldRow{listedCount, name});
      }
    } else if (rowDrawn(listedCount, s, p, spanStart)) {
      reportRow(view, listedCount, name, drawRow);
    }
    name = listFiles("", HiddenFiles::Skip);
  }
  if (holding) reportHeld(lowest);
  return listedCount;
}
