#include "app/command_loop.h"

#include <string>

#include "app/app_state.h"
#include "app/compiling.h"
#include "app/first_run_setup.h"
#include "browser/level_scan.h"
#include "browser/screen_layout.h"
#include "mapfile/text_file.h"
#include "platform/file_listing.h"
#include "platform/keyboard.h"
#include "platform/path_helpers.h"
#include "platform/screenshot.h"
#include "platform/text_screen.h"

static constexpr uint32_t pageStep = 24;
static constexpr uint32_t cacheListMask = attrReadOnly | attrHidden | attrArchive;
static const Key batchDoneKey = Key(1, char(255));  // a value no command uses

int runCommandLoop() {
  while (!runPass()) {
  }
  return 0;
}

static BatchKind batchKindOf(const Key& key) {
  if (key == keyF2) return BatchKind::All;
  if (key == keyF3) return BatchKind::Outdated;
  return BatchKind::None;
}

// The browser reads a view of the state and reports what it found back into it.
static void browserPassOnAppState() {
  const BrowserView view{app.filter, app.attribute, app.selectedIndex, app.previousCount,
                         batchKindOf(app.lastKey)};
  BrowserResult shown{0, app.selectedPath, app.selectionMessage, app.mayCompile};
  browserPass(view, shown, batchStep);
  app.listedCount = shown.listedCount;
  app.selectedPath = shown.selectedPath;
  app.selectionMessage = shown.selectionMessage;
  app.mayCompile = shown.mayCompile;
}

bool runPass() {
  app.previousCount = app.listedCount;
  app.listedCount = 0;
  app.filterDir = filterDirOf(app.filter);
  drawHeader(app.attribute);
  if (!app.compilerFound) return noticePass();
  browserPassOnAppState();
  waitForKey();
  return dispatchKey();
}

static bool isBatchKey(const Key& key) {
  return key == keyF2 || key == keyF3;
}

void waitForKey() {
  // A batch advances by itself: announce, compile, then show the results. It reads no key,
  // so it has nothing to wait for.
  if (isBatchKey(app.lastKey)) {
    if (!app.compilePass) {
      app.compilePass = true;
    } else {
      app.compilePass = false;
      app.lastKey = batchDoneKey;
    }
    return;
  }
  app.upgradeAll = false;
  // Blocks until a key comes or the disk changed under the page; either way a pass follows.
  app.lastKey = waitForKeyOrWake();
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

// Only names beginning with "." are attribute cache files; a map author's own files stay.
static void resetAttributeCache() {
  app.filterDir = filterDirOf(app.filter);
  for (std::string name = listFiles(app.filter + ".*.dat", cacheListMask); !name.empty();
       name = listFiles("", cacheListMask)) {
    if (name[0] == '.') deleteFile(app.filterDir + name);
  }
}

static void clampToListed() {
  if (app.selectedIndex > app.listedCount) app.selectedIndex = app.listedCount;
}

static bool isPrintable(const Key& key) {
  return key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 &&
         static_cast<unsigned char>(key[0]) <= 126;
}

bool dispatchKey() {
  const Key& key = app.lastKey;
  if (key == keyF4) {
    askForAttribute();
  } else if (key == keyDelete) {
    resetAttributeCache();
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
    if (!app.filter.empty()) app.filter.pop_back();
    app.selectedIndex = 1;
  } else if (isPrintable(key)) {
    app.filter += key;
    app.selectedIndex = 1;
  } else if (key == keyEnter && app.mayCompile) {
    compileSelected();
  } else if (key == keyF12) {
    saveScreenshot("shot.bmp");
  } else if (key == keyEscape || key == keyClose) {
    return true;
  }
  return false;
}
