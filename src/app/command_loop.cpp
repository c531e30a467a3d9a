#include "app/command_loop.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/cache_reset.h"
#include "app/compile/batch_page.h"
#include "app/compile/compiling.h"
#include "app/compile/output_view.h"
#include "app/key_list.h"
#include "app/play_level.h"
#include "app/start/first_run_setup.h"
#include "browser/level_scan.h"
#include "browser/level_sets.h"
#include "browser/screen_layout.h"
#include "mapfile/text_file.h"
#include "platform/files/path_helpers.h"
#include "platform/listing/file_listing.h"
#include "platform/listing/kept_listing.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/line_input.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"

static constexpr uint32_t pageStep = 24;

int runCommandLoop() {
  while (!runPass()) {
  }
  return 0;
}

// The maps of the filter's directory that the listing's events show open for writing.
static void noteWriters(Watching& watching, const KeptListing& listing,
                        const std::string& filterDir) {
  watching.beingWritten.clear();
  if (listing.directory != filterDir) return;
  for (const std::string& name : listing.watch.writing) {
    watching.beingWritten.insert(filterDir + name);
  }
}

// Ctrl+C stops a pass's long reading (a count, the level sets) as it stops a compile; the close
// button too, left pending so that the command loop then ends the program.
static bool passStopWanted() {
  return !takeQueuedKey({keyCtrlC}).empty() || keyPending({keyClose});
}

// Watching looks at every listed map of the filter's directory, drawn or not; the names of
// those it compiled.
static std::vector<std::string> watchListedMaps(const BrowserView& view,
                                                const BrowserResult& shown) {
  std::vector<std::string> compiled;
  if (!app.watching.on) return compiled;
  const std::vector<std::string> names =
      listedMapNames(app.memory, view.filter, shown.filterDir, shown.dir);
  // After the listing took the directory's latest events: a close read there is seen now.
  noteWriters(app.watching, *app.memory.listing, shown.filterDir);
  for (const std::string& name : names) {
    if (watchStep(app.batch, app.watching, shown.dir, shown.filterDir + name, name)) {
      compiled.push_back(name);
    }
  }
  return compiled;
}

// The rows of a pass that compiles nothing on them, after watching's work.
static void drawRows(PagePass& pass, const BrowserView& view, BrowserResult& shown,
                     const std::vector<std::string>& compiled) {
  for (const LevelRow& row : pass.gathered.rows) {
    const bool changed =
        std::find(compiled.begin(), compiled.end(), row.mapFileName) != compiled.end();
    drawPassRow(pass, view, app.batch.kind, row, changed, shown);
  }
}

// The browser gathers the pass's rows; a batch takes every listed map, its compiling pass
// finishing the rows as their compiles end, and watching compiles what was saved.
static void browserPassOnAppState() {
  const BrowserView view{app.filter,
                         app.attribute,
                         app.selectedIndex,
                         app.previousCount,
                         app.batch.compiles.outcome,
                         app.batch.compiles.outcomeColor,
                         app.watching.on,
                         {passStopWanted, showProgressLine}};
  BrowserResult& shown = app.shown;
  PagePass pass = beginPage(app.memory, view, shown);
  if (app.batch.kind != BatchKind::None) {
    const CompilePlan plan =
        passBatchPlan(app.batch, shown.dir, shown.filterDir,
                      listedMapNames(app.memory, view.filter, shown.filterDir, shown.dir));
    app.batch.compiles.planned = uint32_t(plan.maps.size());
    if (app.batch.compiling) {
      compileOnPage(plan, app.batch, pass, view, shown);
    } else {
      drawRows(pass, view, shown, {});
    }
  } else {
    drawRows(pass, view, shown, watchListedMaps(view, shown));
  }
  endPage(app.memory, pass, view, shown);
}

// A batch goes on by itself to its next pass; false when none is running.
static bool advanceBatch() {
  if (app.batch.kind == BatchKind::None) return false;
  if (app.batch.compiling) {
    endBatch(app.batch);  // the next pass shows the results
    finishBatchCommand(app.batch.compiles, app.shown.listedCount);
  } else {
    app.batch.compiling = true;
  }
  return true;
}

// How long a pass waits for a share's server before it shows that it does not answer.
static constexpr auto sharePatience = std::chrono::seconds(1);

// The filter's directory, where its listing showed a share, when its server does not answer a
// look: the pass then touches nothing there, so that keys, Escape and the close button still
// work. Elsewhere a look never hangs and none is taken ahead.
static bool shareNotAnswering(const std::string& filterDir) {
  const KeptListing& listing = *app.memory.listing;
  if (listing.watch.eventsTrusted || listing.directory != filterDir) return false;
  return !shareAnswers(app.shareProbe, filterDir.empty() ? "." : filterDir, sharePatience);
}

// A pass that leaves the share alone: the page says so, and offers no row to act on.
static void shareNotAnsweringPass(const std::string& filterDir) {
  app.shown.listedCount = app.previousCount;  // the selection stays where it was
  app.shown.selectedPath.clear();
  app.shown.mayCompile = false;
  {
    const ScreenDrawing drawing;
    drawBottomLine("Share not answering: " + (filterDir.empty() ? "." : filterDir), colorLightRed);
  }
  copyPage();
}

bool runPass() {
  app.previousCount = app.shown.listedCount;
  app.shown.listedCount = 0;
  drawHeader(app.attribute);
  if (!app.compilerFound) return noticePass();
  const std::string filterDir = filterDirOf(app.filter);
  if (shareNotAnswering(filterDir)) {
    shareNotAnsweringPass(filterDir);
    waitForKey();
    return dispatchKey();
  }
  browserPassOnAppState();
  if (app.batch.compiles.quitAsked) return true;  // the close button stopped a batch's compile
  // A batch reads no key, so it has no poll to wait for.
  if (advanceBatch()) return false;
  waitForKey();
  return dispatchKey();
}

static bool looksOnly(const Key& key) {
  return key == keyF1 || key == keyF5 || key == keyF12;
}

// Blocks until a key comes or the disk changed under the page; either way a pass follows.
void waitForKey() {
  // A save that is still settling is looked at again when its quiet moment ends.
  app.lastKey = waitForKeyOrWake(nextSaveLook(app.watching, WatchClock::now()));
  // What went wrong stays in view until the next key, unless that key only looks.
  if (!app.lastKey.empty() && !looksOnly(app.lastKey)) app.batch.compiles.outcome.clear();
}

// The prompt is written onto the visible page, over the bottom row.
static void askForAttribute() {
  setPages(0, 0);
  locate(promptRow, 1);
  printText(std::string(textColumns, ' '), false);
  locate(promptRow, 1);
  app.attribute =
      firstField(inputLine("Which attribute do you wish to check across your maps", true, false));
  setPages(1, 0);
}

// F8: the whole tree under the filter's directory, as one batch planned as it goes.
static void compileEveryOutdated() {
  const std::string filterDir = filterDirOf(app.filter);
  const std::string namePart = app.filter.substr(filterDir.size());
  const HeldDir dir = holdDirectory(filterDir);
  const size_t looked =
      compileOutdatedTree(app.batch, dir, filterDir, namePart,
                          mapsMatching(*app.memory.listing, app.filter, dir, filterDir));
  // Only a batch with nothing to do needs the count of the levels it looked at.
  finishBatchCommand(app.batch.compiles, app.batch.compiles.records.empty() ? looked : 0);
}

static void clampToListed() {
  if (app.selectedIndex > app.shown.listedCount) app.selectedIndex = app.shown.listedCount;
}

static bool selectAbove(const Key&) {
  if (app.selectedIndex > 1) --app.selectedIndex;
  return false;
}

static bool selectBelow(const Key&) {
  ++app.selectedIndex;
  clampToListed();
  return false;
}

// On the level sets the empty list shows, the selection moves among them.
static bool onSetRows() {
  return app.shown.listedCount == 0 && app.shown.setCount != 0;
}

static bool selectSetAbove(const Key&) {
  app.selectedIndex = std::clamp<uint32_t>(app.selectedIndex, 2, app.shown.setCount + 1) - 1;
  return false;
}

static bool selectSetBelow(const Key&) {
  app.selectedIndex = std::clamp<uint32_t>(app.selectedIndex + 1, 1, app.shown.setCount);
  return false;
}

static bool enterTheSelectedSet(const Key&) {
  app.filter = app.shown.filterDir + app.shown.selectedSet + "/";
  app.selectedIndex = 1;
  return false;
}

static bool pageUp(const Key&) {
  app.selectedIndex = app.selectedIndex <= pageStep ? 1 : app.selectedIndex - pageStep;
  return false;
}

static bool pageDown(const Key&) {
  app.selectedIndex += pageStep;
  clampToListed();
  return false;
}

static bool eraseFromFilter(const Key&) {
  // A whole character goes; a byte that is not part of one goes alone.
  if (!app.filter.empty()) app.filter.erase(cellStartBefore(app.filter, app.filter.size()));
  app.selectedIndex = 1;
  return false;
}

static bool typeIntoFilter(const Key& key) {
  app.filter += key;
  app.selectedIndex = 1;
  return false;
}

static bool compileTheSelected(const Key&) {
  compileSelected(app.batch.compiles, app.shown);
  return app.batch.compiles.quitAsked;
}

static bool startPassBatch(const Key& key) {
  startBatch(app.batch, key == keyF2 ? BatchKind::All : BatchKind::Outdated);
  beginCompileCommand(app.batch.compiles, 0);  // the announcing pass counts its compiles
  return false;
}

static bool chooseAttribute(const Key&) {
  askForAttribute();
  return false;
}

static bool resetCaches(const Key&) {
  CompileSession& told = app.batch.compiles;  // its bottom row tells what a command came to
  const bool quit = resetAttributeCache(app.filter, app.shown.dir, told.outcome);
  if (!told.outcome.empty()) told.outcomeColor = colorYellow;
  return quit;
}

static bool showOutput(const Key&) {
  return showOutputView(app.batch.compiles.records);
}

static bool toggleWatching(const Key&) {
  app.watching.on ? stopWatching(app.watching) : startWatching(app.watching);
  return false;
}

static bool playTheSelected(const Key&) {
  return playSelected();
}

static bool compileTheTree(const Key&) {
  compileEveryOutdated();
  return app.batch.compiles.quitAsked;
}

static bool showKeys(const Key&) {
  return showKeyList();
}

static bool saveScreen(const Key&) {
  saveScreenshot("shot.bmp");
  return false;
}

static bool endWatching(const Key&) {
  stopWatching(app.watching);  // the first Escape ends watching, the next one bakeUI
  return false;
}

static bool leave(const Key&) {
  return true;
}

// A browser command: when it applies (its key, and what the state must allow), what it does
// (true when bakeUI ends), and its line on the F1 page, which an entry sharing the line above
// leaves empty. The first entry that applies acts; the F1 page lists them in this order.
struct BrowserCommand {
  bool (*applies)(const Key& key);
  bool (*act)(const Key& key);
  KeyListLine help;
};

static const BrowserCommand browserCommands[] = {
    {[](const Key& k) { return k == keyUp && onSetRows(); }, selectSetAbove, {}},
    {[](const Key& k) { return k == keyDown && onSetRows(); }, selectSetBelow, {}},
    {[](const Key& k) { return k == keyUp; },
     selectAbove,
     {"Up, Down", "Select the row above or below"}},
    {[](const Key& k) { return k == keyDown; }, selectBelow, {}},
    {[](const Key& k) { return k == keyPageUp; },
     pageUp,
     {"Page Up, Page Down", "Move the selection 24 rows"}},
    {[](const Key& k) { return k == keyPageDown; }, pageDown, {}},
    {[](const Key& k) { return k == keyBackspace; },
     eraseFromFilter,
     {"Typing, Backspace", "Edit the filter: the path and start of the names of the listed maps"}},
    {isTypedText, typeIntoFilter, {}},
    {[](const Key& k) { return k == keyEnter && onSetRows() && !app.shown.selectedSet.empty(); },
     enterTheSelectedSet,
     {"Enter", "Compile the selected level; on the level sets, enter the selected set"}},
    {[](const Key& k) { return k == keyEnter && app.shown.mayCompile; }, compileTheSelected, {}},
    {[](const Key& k) { return k == keyF2; }, startPassBatch, {"F2", "Compile every listed level"}},
    {[](const Key& k) { return k == keyF3; },
     startPassBatch,
     {"F3", "Compile the outdated listed levels"}},
    {[](const Key& k) { return k == keyF4; },
     chooseAttribute,
     {"F4", "Choose the attribute to count in every map shown (empty: none)"}},
    {[](const Key& k) { return k == keyDelete; },
     resetCaches,
     {"Delete", "Delete the attribute caches of the listed maps: they are counted afresh"}},
    {[](const Key& k) { return k == keyF5; },
     showOutput,
     {"F5", "Show what the compiler said in the last command"}},
    {[](const Key& k) { return k == keyF6; },
     toggleWatching,
     {"F6", "Watch: compile a listed level when its map is saved; F6 or Escape stops"}},
    {[](const Key& k) { return k == keyF7; },
     playTheSelected,
     {"F7", "Play the selected level (play.ini), compiled first when it is not up to date"}},
    {[](const Key& k) { return k == keyF8; },
     compileTheTree,
     {"F8", "Compile every outdated level here and in all the directories below"}},
    {[](const Key& k) { return k == keyF1; }, showKeys, {"F1", "Show this list of keys"}},
    {[](const Key& k) { return k == keyF12; },
     saveScreen,
     {"F12", "Save the screen as shot.bmp in the compiler directory"}},
    {[](const Key& k) { return k == keyEscape && app.watching.on; },
     endWatching,
     {"Escape", "Leave bakeUI"}},
    {[](const Key& k) { return k == keyEscape || k == keyClose; }, leave, {}},
};

std::vector<KeyListLine> browserKeyLines() {
  std::vector<KeyListLine> lines;
  for (const BrowserCommand& command : browserCommands) {
    if (command.help.keys != nullptr) lines.push_back(command.help);
  }
  return lines;
}

bool dispatchKey() {
  const Key& key = app.lastKey;
  for (const BrowserCommand& command : browserCommands) {
    if (command.applies(key)) return command.act(key);
  }
  return false;
}
