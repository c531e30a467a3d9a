#include "app/start/startup.h"

#include <functional>
#include <memory>
#include <system_error>
#include <thread>

#include "app/active_profile.h"
#include "app/app_state.h"
#include "app/start/settings_file.h"
#include "browser/level_scan.h"
#include "browser/map_listing.h"
#include "browser/screen_layout.h"
#include "platform/screen/text_screen.h"

static const char* const fullscreenMarker = "FS.ini";

// With the compiler found, the browser's first page lists the level directory: a worker reads
// it while SDL starts, which takes about as long, instead of after.
static std::jthread readListingAhead(App& app) {
  if (!app.compilerFound) return {};
  try {
    return std::jthread(readMapListingAhead, std::ref(*app.memory.listing),
                        filterDirOf(app.filter));
  } catch (const std::system_error&) {
    return {};  // no thread to spare: the first pass reads it as ever
  }
}

// Only its presence counts, and only when another user cannot have put it there.
static bool fullscreenAsked(App& app, int startDirFd) {
  std::string refusal;
  TextFile marker = openSettingsFile(startDirFd, fullscreenMarker, refusal);
  if (!refusal.empty()) app.refusedSettings.push_back(refusal);
  return marker.fd >= 0;
}

static void readStartSettings(App& app) {
  std::string refusal;
  app.settings = readSettings(app.startDir->fd, refusal);
  if (!refusal.empty()) app.refusedSettings.push_back(refusal);
}

// A profile that cannot be read whole runs without what is wrong, which row 37 tells.
static void readStartProfiles(App& app) {
  app.profiles = readProfiles(app.startDir->fd);
  if (!app.profileAsked.empty() && !chooseProfile(app.profiles, app.profileAsked)) {
    app.refusedSettings.push_back(std::string(profilesFileName) + " has no profile [" +
                                  app.profileAsked + "]; " +
                                  (app.profiles.list.empty() ? "none is used" : "the first is"));
  }
  if (!app.profiles.problem.empty()) app.refusedSettings.push_back(app.profiles.problem);
  useActiveProfile(app);
}

// The NOTICE screen tells what was refused; a browser page, on its bottom row until a key.
static void tellRefusedOnTheBrowser(App& app) {
  if (!app.compilerFound || app.refusedSettings.empty()) return;
  app.batch.compiles.outcome = app.refusedSettings.front();
  app.batch.compiles.outcomeColor = colorLightRed;
}

bool startUp(App& app) {
  // The marker and the settings are the start directory's, read before it may be left.
  app.startDir = std::make_shared<const HeldDir>(holdDirectory("."));
  app.refusedSettings.clear();
  readStartSettings(app);
  readStartProfiles(app);
  const bool fullscreen = fullscreenAsked(app, app.startDir->fd);
  if (enterCompilerDir(app.settings)) {
    app.filter = app.settings.levelDir;
    app.compilerFound = true;
  }
  tellRefusedOnTheBrowser(app);
  std::jthread ahead = readListingAhead(app);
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
