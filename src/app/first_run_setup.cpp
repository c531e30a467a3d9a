#include "app/first_run_setup.h"

#include "app/app_state.h"
#include "app/map_compiler.h"
#include "mapfile/safe_replace.h"
#include "mapfile/text_file.h"
#include "platform/keyboard.h"
#include "platform/path_helpers.h"
#include "platform/text_screen.h"
#include "text/wrap_text.h"

static const char* const noticeText =
    "NOTICE: In order to use bakeUI, you need to locate and map the compiler directory. Press "
    "ENTER to locate now.";

bool noticePass() {
  setColor(colorWhite, colorBlack, keepNone);
  printText(wrapText(noticeText, textColumns), true);
  copyPage();
  // Nothing on this page changes without a key, so nothing is drawn again until one comes.
  const Key key = waitForAnyKey();
  if (key == keyEnter) {
    runSetUp();
    return false;
  }
  return key == keyEscape || key == keyClose;
}

// The working directory is still the start directory: the compiler has not been found yet.
// The file is replaced whole: a failed write keeps the old one, and a link of its name is
// replaced, never written through.
static void writeSettings(const Settings& settings) {
  const OpenDir startDir(".");
  replaceWithLines(startDir, settingsFileName, {settings.compilerDir, settings.levelDir}, 0666);
}

void runSetUp() {
  // The prompts go straight onto the page the user sees, below the NOTICE text.
  setPages(0, 0);
  app.settings.compilerDir = firstField(inputLine("Enter Tiltworld directory: ", false, true));
  if (compilerPresent(app.settings.compilerDir)) {
    printText("If your levels are in a different directory, you may map that directory as well.",
              true);
    app.settings.levelDir = firstField(inputLine("Enter base level directory", false, true));
    app.compilerFound = true;
    writeSettings(app.settings);
    changeDir(app.settings.compilerDir);
    app.filter = app.settings.levelDir;
  }
  setPages(1, 0);
}
