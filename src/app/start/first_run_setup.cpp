#include "app/start/first_run_setup.h"

#include <cstdlib>
#include <cstring>

#include "app/app_state.h"
#include "app/compile/map_compiler.h"
#include "app/screen_keys.h"
#include "app/start/settings.h"
#include "mapfile/text_file.h"
#include "platform/files/path_helpers.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/line_input.h"
#include "platform/screen/text_screen.h"
#include "text/wrap_text.h"

static const char* const noticeText =
    "NOTICE: In order to use bakeUI, you need to locate and map the compiler directory. Press "
    "ENTER to locate now.";

static const ScreenKey<NoticeAction> noticeKeys[] = {
    {[](const Key& k) { return k == keyEnter; }, NoticeAction::SetUp, {}},
    {[](const Key& k) { return k == keyEscape || k == keyClose; }, NoticeAction::Leave, {}},
};

NoticeAction noticeActionOf(const Key& key) {
  return actionOfKey(noticeKeys, key, NoticeAction::Redraw);
}

bool noticePass(App& app) {
  setColor(colorWhite, colorBlack, keepNone);
  printText(wrapText(noticeText, textColumns), true);
  // A planted settings file is why the compiler was not found: the user is told which.
  setColor(colorLightRed, colorBlack, keepNone);
  for (const std::string& refusal : app.refusedSettings) {
    printText(wrapText(refusal, textColumns), true);
  }
  setColor(colorWhite, colorBlack, keepNone);
  copyPage();
  // Nothing on this page changes without a key, so nothing is drawn again until one comes.
  const NoticeAction action = noticeActionOf(waitForAnyKey());
  if (action == NoticeAction::SetUp) runSetUp(app);
  return action == NoticeAction::Leave;
}

std::string homeExpanded(const std::string& line, const char* home) {
  std::string field = firstField(line);
  const size_t start = line.find_first_not_of(" \t");
  const bool quoted = start != std::string::npos && line[start] == '"';
  const bool homeRelative = field == "~" || field.rfind("~/", 0) == 0;
  if (quoted || !homeRelative || !home || !*home) return field;
  std::string base = home;
  // "/" as home gives "/tw" for "~/tw", as a shell would, not "//tw".
  if (field.size() > 1 && base.back() == '/') base.pop_back();
  return base + field.substr(1);
}

// An answer is its typed line's first field, with a leading "~/" taken as a shell would.
static std::string answer(const char* prompt) {
  return homeExpanded(inputLine(prompt, false, true), std::getenv("HOME"));
}

// The run goes on with the answers; only the next start would not know them.
static void tellUnwrittenSettings(App& app, int failure) {
  app.batch.compiles.outcome = std::string(settingsFileName) +
                               " could not be written: " + std::strerror(failure) +
                               "; the next start asks again";
  app.batch.compiles.outcomeColor = colorLightRed;
}

void runSetUp(App& app) {
  // The prompts go straight onto the page the user sees, below the NOTICE text.
  setPages(0, 0);
  app.settings.compilerDir = answer("Enter Tiltworld directory: ");
  if (compilerPresent(app.settings.compilerDir)) {
    printText("If your levels are in a different directory, you may map that directory as well.",
              true);
    app.settings.levelDir = answer("Enter base level directory");
    // Written while the working directory is still the start directory.
    const int failure = writeSettings(app.settings);
    app.compilerFound = enterCompilerDir(app.settings);
    app.filter = app.settings.levelDir;
    if (failure != 0) tellUnwrittenSettings(app, failure);
  }
  setPages(1, 0);
}
