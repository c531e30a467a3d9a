#include "app/startup.h"

#include "app/app_state.h"
#include "app/map_compiler.h"
#include "browser/screen_layout.h"
#include "mapfile/text_file.h"
#include "platform/path_helpers.h"
#include "platform/text_screen.h"

static const char* const fullscreenMarker = "FS.ini";

// Both fields of the settings file; a missing file or an empty field gives the default.
static Settings readSettings() {
  Settings settings;
  if (fileExists(settingsFileName)) {
    TextFile file = openInput(settingsFileName);
    settings.compilerDir = readToken(file);
    settings.levelDir = readToken(file);
    closeFile(file);
  }
  if (settings.compilerDir.empty()) settings.compilerDir = ".";
  if (settings.levelDir.empty()) settings.levelDir = "./";
  return settings;
}

bool startUp() {
  // The window takes its caption when it is created.
  setTitle(programTitle);
  if (!openScreen(fileExists(fullscreenMarker))) return false;
  app.settings = readSettings();
  if (compilerPresent(app.settings.compilerDir)) {
    changeDir(app.settings.compilerDir);
    app.filter = app.settings.levelDir;
    app.compilerFound = true;
  }
  app.selectedIndex = 1;
  setPages(1, 0);
  return true;
}
