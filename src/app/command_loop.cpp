#include "app/command_loop.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/cache_reset.h"
#include "app/compiling.h"
#include "app/first_run_setup.h"
#include "app/key_list.h"
#include "app/output_view.h"
#include "app/play_level.h"
#include "browser/level_scan.h"
#include "browser/level_sets.h"
#include "browser/screen_layout.h"
#include "mapfile/text_file.h"
#include "platform/file_listing.h"
#include "platform/keyboard.h"
#include "platform/path_helpers.h"
#include "platform/screenshot.h"
#include "platform/text_screen.h"
#include "platform/utf8_cells.h"

static constexpr uint32_t pageStep = 24;

int runCommandLoop() {
  while (!runPass()) {
  }
  return 0;
}

// The browser gathers the pass's rows; the batch, or watching, works on each in list order and
// the browser then draws it.
static void browserPassOnAppState() {
  const BrowserView view{app.filter,
                         app.attribute,
                         app.selectedIndex,
                         app.previousCount,
                         app.batch.compiles.outcome,
                         app.batch.compiles.outcomeColor,
                         app.watching.on};
  BrowserResult& shown = app.shown;
  PagePass pass = beginPage(view, shown);
  planBatch(app.batch, shown.dir, shown.filterDir, pass.gathered.rows);
  for (const LevelRow& row : pass.gathered.rows) {
    const std::string mapPath = mapPathOf(shown, row);
    const bool changed = batchStep(app.batch, shown.dir, mapPath, row) ||
                         watchStep(app.batch, app.watching, shown.dir, mapPath, row);
    drawPassRow(pass, view, app.batch.kind, row, changed, shown);
  }
  endPage(pass, view, shown);
}

// A batch goes on by itself to its next pass; false when none is running.
static bool advanceBatch() {
  if (app.batch.kind == BatchKind::None) return false;
  if (app.batch.compiling) {
    endBatch(app.batch);  // the next pass shows the results
    finishCompileCommand(app.batch.compiles);
  } else {
    app.batch.compiling = true;
  }
  return true;
}

bool runPass() {
  app.previousCount = app.shown.listedCount;
  app.shown.listedCount = 0;
  drawHeader(app.attribute);
  if (!app.compilerFound) return noticePass();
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
  app.lastKey = waitForKeyOrWake();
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

// F8: the whole tree under the filter's directory, as one batch.
static void compileEveryOutdated() {
  const std::string filterDir = filterDirOf(app.filter);
  compileMapList(app.batch, mapsUnder(filterDir, app.filter.substr(filterDir.size()), true));
}

static void clampToListed() {
  if (app.selectedIndex > app.shown.listedCount) app.selectedIndex = app.shown.listedCount;
}

bool dispatchKey() {
  const Key& key = app.lastKey;
  if (key == keyF2 || key == keyF3) {
    startBatch(app.batch, key == keyF2 ? BatchKind::All : BatchKind::Outdated);
    beginCompileCommand(app.batch.compiles, 0);  // the announcing pass counts its compiles
  } else if (key == keyF4) {
    askForAttribute();
  } else if (key == keyDelete) {
    return resetAttributeCache(app.filter, app.shown.dir);
  } else if (key == keyUp && app.selectedIndex > 1) {
    --app.selectedIndex;
  } else if (key == keyDown) {
    ++app.selectedIndex;
    clampToListed();
  } else if (key == keyPageUp) {
    app.selectedIndex = app.selectedIndex <= pageStep ? 1 : app.selectedIndex - pageStep;
  } else if (key == keyPageDown) {
    app.selectedIndex += pageStep;
    clampToListed();
  } else if (key == keyBackspace) {
    // A whole character goes; a byte that is not part of one goes alone.
    if (!app.filter.empty()) app.filter.erase(cellStartBefore(app.filter, app.filter.size()));
    app.selectedIndex = 1;
  } else if (isTypedText(key)) {
    app.filter += key;
    app.selectedIndex = 1;
  } else if (key == keyEnter && app.shown.mayCompile) {
    compileSelected(app.batch.compiles, app.shown);
    return app.batch.compiles.quitAsked;
  } else if (key == keyF5) {
    return showOutputView(app.batch.compiles.records);
  } else if (key == keyF1) {
    return showKeyList();
  } else if (key == keyF12) {
    saveScreenshot("shot.bmp");
  } else if (key == keyF7) {
    return playSelected();
  } else if (key == keyF8) {
    compileEveryOutdated();
    return app.batch.compiles.quitAsked;
  } else if (key == keyF6) {
    app.watching.on ? stopWatching(app.watching) : startWatching(app.watching);
  } else if (key == keyEscape && app.watching.on) {
    stopWatching(app.watching);  // the first Escape ends watching, the next one bakeUI
  } else if (key == keyEscape || key == keyClose) {
    return true;
  }
  return false;
}
