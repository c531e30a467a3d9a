#include "app/start/startup.h"

#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "app/app_state.h"
#include "browser/level_scan.h"
#include "browser/map_listing.h"
#include "browser/screen_layout.h"
#include "platform/files/path_helpers.h"
#include "platform/screen/text_screen.h"

static const char* const fullscreenMarker = "FS.ini";

// With the compiler found, the browser's first page lists the level directory: a worker reads
// it while SDL starts, which takes about as long, instead of after.
static std::jthread readListingAhead() {
  if (!app.compilerFound) return {};
  try {
    return std::jthread(readMapListingAhead, std::ref(*app.memory.listing),
                        filterDirOf(app.filter));
  } catch (const std::system_error&) {
    return {};  // no thread to spare: the first pass reads it as ever
  }
}

bool startUp() {
  // The marker and the settings are the start directory's, read before it may be left.
  const bool fullscreen = fileExists(fullscreenMarker);
  app.settings = readSettings();
  app.startDir = std::make_shared<const HeldDir>(holdDirectory("."));
  if (enterCompilerDir(app.settings)) {
    app.filter = app.settings.levelDir;
    app.compilerFound = true;
  }
  std::jthread ahead = readListingAhead();
  // The window takes its caption when it is created.
  setTitle(programTitle);
  const bool opened = openScreen(fullscreen);
  if (ahead.joinable()) ahead.join();
  if (!opened) {
    forgetMapListing(
        *app.memory.listing);  // the program ends here: its watch's thread must end first
    return false;
  }
  app.selectedIndex = 1;
  setPages(1, 0);
  return true;
}
