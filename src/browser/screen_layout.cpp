#include "browser/screen_layout.h"

#include <span>
#include <string>
#include <vector>

#include "browser/level_sets.h"
#include "browser/map_listing.h"
#include "platform/files/date_serial.h"
#include "platform/files/path_helpers.h"
#include "platform/listing/kept_listing.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"
#include "text/format_using.h"
#include "text/grouped_number.h"
#include "text/quote_text.h"
#include "text/wrap_text.h"

const char* const programTitle = "Tiltworld Map Compiler UI (bakeUI) " BAKEUI_VERSION;

static const char* const instructions =
    "Instructions: Use this interface to manage and compile levels and holes for Tiltworld and "
    "Tiltgreen. Filter may be adjusted to list only certain maps, and/or change directories. "
    "Additional commands below.";
static const char* const columnTitles =
    "File                        Map date     Compile date   Attributes scanned   Status";
static const char* const commandLine =
    "<ESC> Leave bakeUI, <F2> Compile all, <F3> Compile outdated, <F4> Scan attribute, <DEL> "
    "Reset cache";
static const char* const bothDatesMask =
    "\\                      \\    ##/##/####    ##/##/####    ";
static const char* const mapDateMask = "\\                      \\    ##/##/####    --/--/----    ";
static const char* const noMapsMessage =
    "No map files exist. Adjust your filter, or make a new level/hole.";
static const char* const noRoomForCachesLine =
    "Disk full: attribute cache files could not be written; the counts marked ! are kept in "
    "memory";
static const char* const countMask = " ###,### instances   ";
static const char* const watchingLine =
    "Watching: a shown level whose map is saved is compiled by itself. <F6> or <ESC> stops.";
static const char* const setNameMask = "\\                      \\    ";
static const uint16_t wrapWidth = textColumns;  // wrapped texts fill whole screen rows

static void setForeground(Color color) {
  setColor(color, 0, keepBackground);
}

// Column 76, blank after every count that fits its field: a "!" there says the count's cache
// could not be written.
static constexpr size_t uncachedMark = 19;

static std::string countColumn(const LevelRow& row) {
  if (row.attributeCount == 1) return "       1 instance    ";
  static const FieldMask mask = fieldMaskOf(countMask);
  const FieldValue count = int64_t(row.attributeCount);
  return formatUsing(mask, std::span(&count, 1));
}

static void printAttributeColumn(const LevelRow& row, const std::string& attribute) {
  if (attribute.empty()) return printText("  Not applicable     ", false);
  if (!row.attributeScanned) return printText("  Not scanned        ", false);
  std::string column = countColumn(row);
  if (!row.countCached && column.size() > uncachedMark && column[uncachedMark] == ' ') {
    column[uncachedMark] = '!';
  }
  printText(column, false);
}

void drawHeader(const std::string& attribute) {
  const ScreenDrawing drawing;
  setColor(colorWhite, colorBlack, keepNone);
  clearScreen();
  setForeground(colorCyan);
  printText(programTitle, false);
  if (attribute.empty()) {
    printText(" - No attributes being scanned", true);
  } else {
    printText(" - Scanned for attribute ", false);
    printText(quoteText(attribute), true);
  }
  setForeground(colorWhite);
}

// The status is given apart, so that the pass need not copy the row.
void printLevelRow(const LevelRow& row, LevelStatus status, const std::string& attribute) {
  setForeground(colorWhite);
  const CalendarDate map = dateOfSerial(row.mapDate);
  const CalendarDate compiled =
      row.compiledExists ? dateOfSerial(row.compiledDate) : CalendarDate();
  const FieldValue fields[] = {
      row.baseName,          int64_t(map.month),      int64_t(map.day),
      int64_t(map.year),     int64_t(compiled.month), int64_t(compiled.day),
      int64_t(compiled.year)};
  static const FieldMask bothDates = fieldMaskOf(bothDatesMask);
  static const FieldMask mapDate = fieldMaskOf(mapDateMask);
  const std::span<const FieldValue> shown(fields, row.compiledExists ? 7 : 4);
  printTextAsGlyphs(formatUsing(row.compiledExists ? bothDates : mapDate, shown), false);
  setForeground(colorYellow);
  printAttributeColumn(row, attribute);
  const LevelStatusInfo& info = statusInfo(status);
  setForeground(info.color);
  printText(info.text, true);
}

void drawPassRow(PagePass& pass, const BrowserView& view, BatchKind batch, const LevelRow& row,
                 bool compiledChanged, BrowserResult& shown) {
  const bool selected = row.index == view.selectedIndex;
  if (selected) {
    shown.selectedPath = mapPathOf(shown, row);
    shown.selectedName = row.mapFileName;
  }
  // The status judges the dates the pass read; only work that changed the compiled file makes
  // it worth a second look, whose date the row then shows. Only then is the row copied.
  const LevelRow* drawn = &row;
  LevelRow lookedAgain;
  LevelStatus status;
  if (compiledChanged) {
    lookedAgain = row;
    lookAtCompiled(shown.dir, lookedAgain);
    LevelRow judged = row;
    judged.compiledExists = lookedAgain.compiledExists;
    status = levelStatusOf(judged, batch);
    drawn = &lookedAgain;
  } else {
    status = levelStatusOf(row, batch);
  }
  {
    const ScreenDrawing drawing;
    // Work on the row may have printed elsewhere (a question over the command line).
    if (screen.cursorRow != pass.nextRow || screen.cursorColumn != pass.nextColumn) {
      locate(pass.nextRow, pass.nextColumn);
    }
    startLevelRow(selected);
    printLevelRow(*drawn, status, view.attribute);
    pass.nextRow = screen.cursorRow;
    pass.nextColumn = screen.cursorColumn;
  }
  if (selected) {
    const LevelStatusInfo& info = statusInfo(status);
    shown.selectionMessage = info.selectionMessage;
    shown.mayCompile = info.mayCompile;
  }
}

// "holes/   6 maps   2 outdated or never compiled": one set on the row at the cursor.
static void printSetRow(const LevelSet& set, bool selected) {
  setColor(colorWhite, selected ? colorNavy : colorBlack, keepNone);
  printTextAsGlyphs(formatUsing(setNameMask, {set.name + "/"}), false);  // a directory's name
  std::string count = std::to_string(set.maps) + (set.maps == 1 ? " map" : " maps");
  count.resize(std::max<size_t>(count.size() + 2, 14), ' ');
  printText(count, false);
  std::string state = set.toCompile == 0
                          ? std::string("all up-to-date")
                          : std::to_string(set.toCompile) + " outdated or never compiled";
  if (set.partly) state += " (of its first maps)";
  setForeground(set.toCompile == 0 ? colorGreen : colorLightRed);
  printText(state, true);
}

static std::string setCountLine(const SetRows& rows) {
  const std::string sets =
      groupedNumber(rows.total) + (rows.total == 1 ? " level set" : " level sets");
  if (rows.stopped) {
    return sets + " found before the reading was stopped; <F8> compiles all that is outdated";
  }
  return sets + " below: type a set's name and / to enter it; <F8> compiles all that is outdated";
}

// A directory without maps of its own, but with sets of levels below it: the empty list shows
// the sets that fit there, around the selected one, and the count row how to go on.
static void drawLevelSets(BrowserMemory& memory, const BrowserView& view, BrowserResult& shown) {
  const std::string& filterDir = shown.filterDir;
  // Maps of its own that the name part leaves out: the filter is a prefix, not a way down. Taken
  // from the listing this pass read: reading again could see a directory come that the count
  // row above never showed, and then no change would be left to wake the next pass.
  if (listedCountOf(*memory.listing) != 0) return;
  const int firstRow = screen.cursorRow;
  const size_t room = firstRow < countRow ? size_t(countRow - firstRow) : 0;
  const std::string namePart = view.filter.substr(filterDir.size());
  const size_t selected = std::max<size_t>(view.selectedIndex, 1);
  SetRows rows = levelSetsIn(*memory.sets, shown.dir, namePart, selected, room, view.hooks);
  if (rows.sets.empty() && rows.total != 0 && selected > rows.total) {
    rows = levelSetsIn(*memory.sets, shown.dir, namePart, rows.total, room, view.hooks);
  }
  shown.setCount = uint32_t(std::min<size_t>(rows.total, UINT32_MAX));
  if (rows.total == 0) return;
  locate(firstRow, 1);  // a progress line on the bottom row moved the cursor
  for (size_t i = 0; i < rows.sets.size(); ++i) {
    const bool isSelected = rows.first + i == view.selectedIndex;
    if (isSelected) shown.selectedSet = rows.sets[i].name;
    printSetRow(rows.sets[i], isSelected);
  }
  locate(countRow, 1);
  setColor(colorCyan, colorBlack, keepNone);
  printText(setCountLine(rows), false);
}

PagePass beginPage(BrowserMemory& memory, const BrowserView& view, BrowserResult& shown) {
  static const std::string wrappedInstructions = wrapText(instructions, wrapWidth);  // fixed
  PagePass pass;
  {
    const ScreenDrawing drawing;
    printText(wrappedInstructions, true);
    printText("", true);
    if (!view.profileLine.empty()) {
      locate(profileRow, 1);
      setForeground(colorWhite);
      printTextAsGlyphs(view.profileLine, false);  // names from profiles.ini
    }
    setForeground(colorCyan);
    locate(levelsTitleRow, 1);
    printText("Available levels (", false);
    printTextAsGlyphs(view.filter, false);  // a name from disk or the settings file
    printText("*.map)", true);
    printText(columnTitles, true);
    pass.nextRow = screen.cursorRow;
    pass.nextColumn = screen.cursorColumn;
  }
  shown.filterDir = filterDirOf(view.filter);
  keepHolding(shown.dir, shown.filterDir);
  pass.gathered = gatherRows(memory, view, shown.filterDir, shown.dir);
  shown.listedCount = pass.gathered.listedCount;
  return pass;
}

// The count, the selection's message, the command line and the bottom line, in one hold of the
// screen lock.
static void drawBelowList(const BrowserResult& shown, const BrowserView& view,
                          bool noRoomForCaches) {
  const ScreenDrawing drawing;
  locate(countRow, 1);
  setColor(colorCyan, colorBlack, keepNone);
  if (shown.listedCount != 0) {
    printText(std::to_string(shown.listedCount), false);
    printText(" map files found", true);
  }
  locate(selectionRow, 1);
  setForeground(colorMagenta);
  printText(wrapText(shown.selectionMessage, wrapWidth), true);
  setForeground(colorWhite);
  static const std::string wrappedCommandLine = wrapText(commandLine, wrapWidth);  // fixed
  printText(wrappedCommandLine, true);
  if (!view.outcome.empty()) {
    drawBottomLine(view.outcome, view.outcomeColor);
  } else if (noRoomForCaches) {
    drawBottomLine(noRoomForCachesLine, colorLightRed);
  } else if (view.watching) {
    drawBottomLine(watchingLine, colorGreen);
  }
  setColor(colorWhite, colorBlack, keepNone);  // the prompts that may follow print in these
}

void endPage(BrowserMemory& memory, const PagePass& pass, const BrowserView& view,
             BrowserResult& shown) {
  if (screen.cursorRow != pass.nextRow || screen.cursorColumn != pass.nextColumn) {
    locate(pass.nextRow, pass.nextColumn);
  }
  if (shown.listedCount == 0) {
    shown.selectionMessage = noMapsMessage;
    shown.mayCompile = false;
  }
  shown.setCount = 0;
  shown.selectedSet.clear();
  if (shown.listedCount == 0) drawLevelSets(memory, view, shown);
  drawBelowList(shown, view, pass.gathered.noRoomForCaches);
  copyPage();
}

void drawBottomLine(const std::string& text, Color color) {
  locate(promptRow, 1);
  setColor(color, colorBlack, keepNone);
  std::string row = text.substr(0, bytesOfCells(text, textColumns));
  row.append(textColumns - cellCount(row), ' ');
  printGlyphs(row);
  locate(promptRow, 1);  // the last cell was printed: no line feed waits
}

void startLevelRow(bool selected) {
  setColor(0, selected ? colorNavy : colorBlack, keepForeground);
}

void browserPass(BrowserMemory& memory, const BrowserView& view, BrowserResult& shown,
                 BatchKind batch) {
  PagePass pass = beginPage(memory, view, shown);
  for (const LevelRow& row : pass.gathered.rows) drawPassRow(pass, view, batch, row, false, shown);
  endPage(memory, pass, view, shown);
}
