// Listing the maps under the filter and deciding, row by row, what the browser draws.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "browser/browser_memory.h"
#include "platform/files/held_dir.h"
#include "platform/screen/text_screen.h"

// Which maps a batch compiles; its passes show the rows with the batch's statuses.
enum class BatchKind { None, All, Outdated };

// How the app lets a long pass be stopped and shows how far it went: the browser reads no keys.
struct PassHooks {
  bool (*stopWanted)() = nullptr;                           // the user asked to stop
  void (*showProgress)(const std::string& line) = nullptr;  // over the bottom row
};

// What a pass of the browser reads: the listing's filter, the attribute, the window's place.
struct BrowserView {
  std::string filter;
  std::string attribute;       // empty: none is scanned
  uint32_t selectedIndex = 1;  // 1 is the first listed map
  uint32_t previousCount = 0;  // maps listed by the pass before, which the window keeps to
  std::string outcome;  // what went wrong in the last command, for the bottom row; often empty
  Color outcomeColor = colorLightRed;
  bool watching = false;  // F6: said on the bottom row while it holds nothing else
  PassHooks hooks;
  std::string profileLine;  // the active profile in short, on its own row; empty: none
};

// What a pass found: how many maps it listed, and the selected one's path and what it allows.
// A pass that draws no selected row leaves the selection as it was.
struct BrowserResult {
  uint32_t listedCount = 0;
  std::string selectedPath;  // shown, and given to the compiler; commands reach the map by name
  std::string selectedName;  // the selected map's name in dir
  std::string selectionMessage;
  bool mayCompile = false;
  HeldDir dir;            // the filter's directory as the pass found it, which commands then act on
  std::string filterDir;  // its path: the filter up to and including its last "/" or "\"
  uint32_t setCount = 0;  // level sets the empty list shows rows of; 0: it shows none
  std::string selectedSet;  // the selected set's name, when the pass drew its row
};

// Compiling stays last: the status table is checked against it.
enum class LevelStatus { UpToDate, Outdated, NeverCompiled, Updating, Compiling };

struct LevelStatusInfo {
  const char* text;
  Color color;
  const char* selectionMessage;
  bool mayCompile;
};

const LevelStatusInfo& statusInfo(LevelStatus status);

struct LevelRow {
  uint32_t index = 0;
  std::string mapFileName;
  std::string baseName;
  std::string compiledName;
  std::string cacheName;
  double mapDate = 0;
  double compiledDate = 0;
  // The same two times in full, in nanoseconds: they decide where the dates fall in one second.
  int64_t mapTime = 0;
  int64_t compiledTime = 0;
  uint32_t attributeCount = 0;
  bool attributeScanned = true;  // false: a stop came before the map was counted
  bool countCached = true;       // false: its cache could not be written
  bool compiledExists = false;
};

// The names every listed map gets: baseName, compiledName and, with an attribute, cacheName.
LevelRow namedLevelRow(const std::string& mapFileName, const std::string& attribute);
std::string filterDirOf(const std::string& filter);
bool rowInWindow(uint32_t index, uint32_t selectedIndex, uint32_t previousCount);
// The first of the at most 25 rows that fit the list area: the lowest row the window admits, so
// a pass whose count changed still keeps to the screen; but when the listing reaches a selected
// row beyond those 25, the span ends on it.
uint32_t drawnSpanStart(uint32_t selectedIndex, uint32_t previousCount, uint32_t listedCount);
// rowInWindow, limited to the 25 rows from spanStart on.
bool rowDrawn(uint32_t index, uint32_t selectedIndex, uint32_t previousCount, uint32_t spanStart);
// The compiled file is older than its map: by their dates, and where both fall in the same
// second, by their full times (a map saved just after its compile ended is outdated).
bool compiledOlder(const LevelRow& row);
LevelStatus levelStatusOf(const LevelRow& row, BatchKind batch);
// The map in dir is outdated or never compiled, by the rows' own rule (compiledOlder).
bool needsCompileIn(const HeldDir& dir, const std::string& mapFileName);
// What a pass gathers before it draws a row: how many maps the filter lists and the rows the
// window draws, their names, dates and attribute counts read through the held directory.
struct GatheredRows {
  uint32_t listedCount = 0;
  std::vector<LevelRow> rows;
  bool noRoomForCaches = false;  // a count's cache could not be written: the disk is full
};
// A listed map's path, joined once where its name is taken from the listing.
inline std::string mapPathIn(const std::string& filterDir, const std::string& mapFileName) {
  return filterDir + mapFileName;
}
inline std::string mapPathOf(const BrowserResult& shown, const LevelRow& row) {
  return mapPathIn(shown.filterDir, row.mapFileName);
}
// Lists the maps under view.filter in dir, the filter's directory held open: every file is
// looked at through it.
GatheredRows gatherRows(BrowserMemory& memory, const BrowserView& view,
                        const std::string& filterDir, const HeldDir& dir);
// The same in the filter's directory as its path leads now.
GatheredRows gatherRows(BrowserMemory& memory, const BrowserView& view);
// Every map the filter lists in dir, in list order, by its name there: what a batch or watching
// takes, drawn or not.
std::vector<std::string> listedMapNames(BrowserMemory& memory, const std::string& filter,
                                        const std::string& filterDir, const HeldDir& dir);
// A listed map's row with its two dates looked up in dir, for a map no pass has drawn.
LevelRow datedLevelRow(const HeldDir& dir, const std::string& mapFileName);
// A row's compiled file as the pass sees it: its date and whether it is a regular file, from
// one look in dir (two through a link); true when a link was on the way.
bool lookAtCompiled(const HeldDir& dir, LevelRow& row);
