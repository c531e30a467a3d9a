#include "app/command_loop.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/active_profile.h"
#include "app/app_state.h"
#include "app/cache_reset.h"
#include "app/compile/batch_page.h"
#include "app/compile/compiling.h"
#include "app/compile/output_view.h"
#include "app/compile/problem_list_view.h"
#include "app/edit_map.h"
#include "app/goal_radius_question.h"
#include "app/key_list.h"
#include "app/key_stop.h"
#include "app/play_level.h"
#include "app/screen_keys.h"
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

int runCommandLoop(App& app) {
  while (!runPass(app)) {
  }
  return 0;
}

// The maps of the filter's directory that the listing's events show open for writing.
static void noteWriters(Watching& watching, const KeptListing& listing,
                        const std::string& filterDir) {
  watching.beingWritten.clear();
  if (listing.directory != filterDir) return;
  for (const std::string& name : listing.watch.writing) {
    watching.beingWritten.insert(mapPathIn(filterDir, name));
  }
}

// Ctrl+C stops a pass's long reading (a count, the level sets) as it stops a compile; the close
// button too, left pending so that the command loop then ends the program.
static bool passStopWanted() {
  return !takeQueuedKey({keyCtrlC}).empty() || keyPending({keyClose});
}

// Watching looks at every listed map of the filter's directory, drawn or not; the names of
// those it compiled.
static std::vector<std::string> watchListedMaps(App& app, const BrowserView& view,
                                                const BrowserResult& shown) {
  std::vector<std::string> compiled;
  if (!app.watching.on) return compiled;
  const std::vector<std::string> names =
      listedMapNames(app.memory, view.filter, shown.filterDir, shown.dir);
  // After the listing took the directory's latest events: a close read there is seen now.
  noteWriters(app.watching, *app.memory.listing, shown.filterDir);
  for (const std::string& name : names) {
    const std::string path = mapPathIn(shown.filterDir, name);
    if (watchStep(app.batch, app.watching, shown.dir, path, name, takeStopKey)) {
      compiled.push_back(name);
    }
  }
  return compiled;
}

// The rows of a pass that compiles nothing on them, after watching's work.
static void drawRows(App& app, PagePass& pass, const BrowserView& view, BrowserResult& shown,
                     const std::vector<std::string>& compiled) {
  for (const LevelRow& row : pass.gathered.rows) {
    const bool changed =
        std::find(compiled.begin(), compiled.end(), row.mapFileName) != compiled.end();
    drawPassRow(pass, view, app.batch.kind, row, changed, shown);
  }
}

// The browser gathers the pass's rows; a batch takes every listed map, its compiling pass
// finishing the rows as their compiles end, and watching compiles what was saved.
static void browserPass(App& app) {
  const bool playTold = !app.played.line.empty();  // F7 told its outcome after its compile's
  const BrowserView view{app.filter,
                         app.attribute,
                         app.selectedIndex,
                         app.previousCount,
                         playTold ? app.played.line : app.batch.compiles.outcome,
                         playTold ? app.played.color : app.batch.compiles.outcomeColor,
                         app.watching.on,
                         {passStopWanted, showProgressLine},
                         profileLine(app.profiles, app.batch.jobs, size_t(textColumns))};
  BrowserResult& shown = app.shown;
  PagePass pass = beginPage(app.memory, view, shown);
  if (app.batch.kind != BatchKind::None) {
    const CompilePlan plan = passBatchPlan(
        app.batch, shown.dir, shown.filterDir,
        listedMapNames(app.memory, view.filter, shown.filterDir, shown.dir), takeStopKey);
    app.batch.compiles.planned = uint32_t(plan.maps.size());
    if (app.batch.compiling) {
      compileOnPage(plan, app.batch, pass, view, shown);
    } else {
      drawRows(app, pass, view, shown, {});
    }
  } else {
    const std::vector<std::string> compiled = watchListedMaps(app, view, shown);
    if (!compiled.empty()) app.played = {};  // a newer command's outcome takes the row
    drawRows(app, pass, view, shown, compiled);
  }
  endPage(app.memory, pass, view, shown);
}

// A batch goes on by itself to its next pass; false when none is running.
static bool advanceBatch(App& app) {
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
static bool shareNotAnswering(App& app, const std::string& filterDir) {
  const KeptListing& listing = *app.memory.listing;
  if (listing.watch.eventsTrusted || listing.directory != filterDir) return false;
  return !shareAnswers(app.shareProbe, filterDir.empty() ? "." : filterDir, sharePatience);
}

// A pass that leaves the share alone: the page says so, and offers no row to act on.
static void shareNotAnsweringPass(App& app, const std::string& filterDir) {
  app.shown.listedCount = app.previousCount;  // the selection stays where it was
  app.shown.selectedPath.clear();
  app.shown.selectedName.clear();
  app.shown.mayCompile = false;
  {
    const ScreenDrawing drawing;
    drawBottomLine("Share not answering: " + (filterDir.empty() ? "." : filterDir), colorLightRed);
  }
  copyPage();
}

bool runPass(App& app) {
  app.previousCount = app.shown.listedCount;
  app.shown.listedCount = 0;
  drawHeader(app.attribute);
  if (!app.compilerFound) return noticePass(app);
  const std::string filterDir = filterDirOf(app.filter);
  if (shareNotAnswering(app, filterDir)) {
    shareNotAnsweringPass(app, filterDir);
    return dispatchKey(app, waitForKey(app));
  }
  browserPass(app);
  if (app.batch.compiles.quitAsked) return true;  // the close button stopped a batch's compile
  // A batch reads no key, so it has no poll to wait for.
  if (advanceBatch(app)) return false;
  return dispatchKey(app, waitForKey(app));
}

static bool looksOnly(const Key& key) {
  return key == keyF1 || key == keyF5 || key == keyF12;
}

// Blocks until a key comes or the disk changed under the page; either way a pass follows.
Key waitForKey(App& app) {
  // A save that is still settling is looked at again when its quiet moment ends.
  const Key key = waitForKeyOrWake(nextSaveLook(app.watching, WatchClock::now()));
  // What went wrong stays in view until the next key, unless that key only looks.
  if (!key.empty() && !looksOnly(key)) {
    app.batch.compiles.outcome.clear();
    app.played = {};
  }
  return key;
}

// The prompt is written onto the visible page, over the bottom row.
static void askForAttribute(App& app) {
  setPages(0, 0);
  locate(promptRow, 1);
  printText(std::string(textColumns, ' '), false);
  locate(promptRow, 1);
  app.attribute =
      firstField(inputLine("Which attribute do you wish to check across your maps", true, false));
  setPages(1, 0);
}

// F8: the whole tree under the filter's directory, as one batch planned as it goes.
static void compileEveryOutdated(App& app) {
  const std::string filterDir = filterDirOf(app.filter);
  const std::string namePart = app.filter.substr(filterDir.size());
  const HeldDir dir = holdDirectory(filterDir);
  const size_t looked = compileOutdatedTree(
      app.batch, dir, filterDir, namePart,
      mapsMatching(*app.memory.listing, app.filter, dir, filterDir), takeStopKey);
  // Only a batch with nothing to do needs the count of the levels it looked at.
  finishBatchCommand(app.batch.compiles, app.batch.compiles.records.empty() ? looked : 0);
}

static void clampToListed(App& app) {
  if (app.selectedIndex > app.shown.listedCount) app.selectedIndex = app.shown.listedCount;
}

// On the level sets the empty list shows, the selection moves among them.
static bool onSetRows(const App& app) {
  return app.shown.listedCount == 0 && app.shown.setCount != 0;
}

static bool selectAbove(App& app, const Key&) {
  if (onSetRows(app)) {
    app.selectedIndex = std::clamp<uint32_t>(app.selectedIndex, 2, app.shown.setCount + 1) - 1;
  } else if (app.selectedIndex > 1) {
    --app.selectedIndex;
  }
  return false;
}

static bool selectBelow(App& app, const Key&) {
  if (onSetRows(app)) {
    app.selectedIndex = std::clamp<uint32_t>(app.selectedIndex + 1, 1, app.shown.setCount);
    return false;
  }
  ++app.selectedIndex;
  clampToListed(app);
  return false;
}

static void enterTheSelectedSet(App& app) {
  app.filter = app.shown.filterDir + app.shown.selectedSet + "/";
  app.selectedIndex = 1;
}

static bool pageUp(App& app, const Key&) {
  app.selectedIndex = app.selectedIndex <= pageStep ? 1 : app.selectedIndex - pageStep;
  return false;
}

static bool pageDown(App& app, const Key&) {
  app.selectedIndex += pageStep;
  clampToListed(app);
  return false;
}

static bool eraseFromFilter(App& app, const Key&) {
  // A whole character goes; a byte that is not part of one goes alone.
  if (!app.filter.empty()) app.filter.erase(cellStartBefore(app.filter, app.filter.size()));
  app.selectedIndex = 1;
  return false;
}

static bool typeIntoFilter(App& app, const Key& key) {
  app.filter += key;
  app.selectedIndex = 1;
  return false;
}

// On the level sets Enter enters the selected one; on a level it compiles it.
static bool enterOrCompile(App& app, const Key&) {
  if (onSetRows(app) && !app.shown.selectedSet.empty()) {
    enterTheSelectedSet(app);
    return false;
  }
  if (!app.shown.mayCompile) return false;
  compileSelected(app.batch, app.shown, takeStopKey);
  return app.batch.compiles.quitAsked;
}

static bool startPassBatch(App& app, const Key& key) {
  startBatch(app.batch, key == keyF2 ? BatchKind::All : BatchKind::Outdated);
  beginCompileCommand(app.batch.compiles, 0);  // the announcing pass counts its compiles
  app.batch.compiles.wasBatch = true;
  return false;
}

static bool chooseAttribute(App& app, const Key&) {
  askForAttribute(app);
  return false;
}

static bool resetCaches(App& app, const Key&) {
  CompileSession& told = app.batch.compiles;  // its bottom row tells what a command came to
  const bool quit = resetAttributeCache(app.filter, app.shown.dir, told.outcome, takeStopKey);
  if (!told.outcome.empty()) told.outcomeColor = colorYellow;
  return quit;
}

// After a batch with problems, its list of them first.
static bool showOutput(App& app, const Key&) {
  const CompileSession& last = app.batch.compiles;
  if (last.wasBatch && batchHadProblems(last.records))
    return showProblemList(last.records,
                           [&app](const std::string& map) { return editMap(app.profiles, map); });
  return showOutputView(last.records);
}

static bool toggleWatching(App& app, const Key&) {
  app.watching.on ? stopWatching(app.watching) : startWatching(app.watching);
  return false;
}

static bool playTheSelected(App& app, const Key&) {
  return playSelected(app);
}

static bool editTheSelected(App& app, const Key&) {
  if (!app.shown.mayCompile) return false;  // no level is selected
  const ToldLine told = editMap(app.profiles, app.shown.selectedPath);
  app.batch.compiles.outcome = told.line;
  app.batch.compiles.outcomeColor = told.color;
  return false;
}

static bool nextProfileKey(App& app, const Key&) {
  switchProfile(app);
  return false;
}

static bool compileTheTree(App& app, const Key&) {
  compileEveryOutdated(app);
  return app.batch.compiles.quitAsked;
}

static bool showKeys(App&, const Key&) {
  return showKeyList(keyListLines());
}

static bool saveScreen(App&, const Key&) {
  saveScreenshot("shot.bmp");
  return false;
}

static bool escape(App& app, const Key&) {
  if (!app.watching.on) return true;
  stopWatching(app.watching);  // the first Escape ends watching, the next one bakeUI
  return false;
}

static bool leave(App&, const Key&) {
  return true;
}

// A browser command: what it does, true when bakeUI ends. The first row that takes the key
// acts; the F1 page lists the rows in this order.
using BrowserCommand = bool (*)(App& app, const Key& key);

static const ScreenKey<BrowserCommand> browserCommands[] = {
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
    {[](const Key& k) { return k == keyEnter; },
     enterOrCompile,
     {"Enter", "Compile the selected level; on the level sets, enter the selected set"}},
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
    {[](const Key& k) { return k == keyF9; },
     editTheSelected,
     {"F9", "Open the selected map in the profile's editor (edit in profiles.ini)"}},
    {[](const Key& k) { return k == keyF10; },
     nextProfileKey,
     {"F10", "Make the next profile of profiles.ini active"}},
    {[](const Key& k) { return k == keyF1; }, showKeys, {"F1", "Show this list of keys"}},
    {[](const Key& k) { return k == keyF12; },
     saveScreen,
     {"F12", "Save the screen as shot.bmp in the compiler directory"}},
    {[](const Key& k) { return k == keyEscape; }, escape, {"Escape", "Leave bakeUI"}},
    {[](const Key& k) { return k == keyClose; }, leave, {}},
};

std::vector<KeyListLine> browserKeyLines() {
  std::vector<KeyListLine> lines = keyLinesOf("Level browser", browserCommands);
  lines.erase(lines.begin());  // the heading: the F1 page puts its own
  return lines;
}

const std::vector<KeyListLine>& keyListLines() {
  static const std::vector<KeyListLine> lines = [] {
    std::vector<KeyListLine> all = {{"", "Level browser"}};
    for (const std::vector<KeyListLine>& group :
         {browserKeyLines(), stopKeyLines(), goalQuestionKeyLines(), outputViewKeyLines(),
          problemListKeyLines()}) {
      all.insert(all.end(), group.begin(), group.end());
    }
    return all;
  }();
  return lines;
}

bool dispatchKey(App& app, const Key& key) {
  const BrowserCommand command = actionOfKey<BrowserCommand>(browserCommands, key, nullptr);
  return command != nullptr && command(app, key);
}
