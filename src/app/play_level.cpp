#include "app/play_level.h"

#include <cstring>
#include <vector>

#include "app/app_state.h"
#include "app/compile/compiling.h"
#include "app/key_stop.h"
#include "app/start/settings_file.h"
#include "browser/level_scan.h"
#include "browser/screen_layout.h"
#include "mapfile/deploy_copy.h"
#include "mapfile/level_files.h"
#include "mapfile/safe_replace.h"
#include "platform/files/path_helpers.h"
#include "platform/process/detached_program.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/line_input.h"
#include "platform/screen/text_screen.h"
#include "text/command_words.h"

static const char* const playQuestion =
    "Which command plays a level? {} stands for the compiled level's full path (put last if left "
    "out)";

std::string absolutePathOf(const std::string& given) {
  std::string path = given;
  while (path.starts_with("./")) path.erase(0, 2);
  for (size_t at; (at = path.find("/./")) != std::string::npos;) path.erase(at, 2);
  return path.starts_with("/") ? path : workingDirectory() + "/" + path;
}

std::string absoluteCompiledPath(const std::string& mapPath) {
  return absolutePathOf(compiledPathOf(mapPath));
}

// The active profile's play command wins over play.ini's.
static SettingsLines readPlayCommand(const App& app) {
  const Profile* profile = activeProfile(app.profiles);
  if (profile != nullptr && !profile->play.empty()) return {true, {profile->play}, ""};
  if (!app.startDir || app.startDir->fd < 0) return {};
  return readSettingsLines(app.startDir->fd, playFileName, 1);
}

// The question over the command line, the answer typed on the row below, both on the visible
// page.
static std::string askForPlayCommand() {
  setPages(0, 0);
  drawBottomLine("", colorWhite);
  locate(questionRow, 1);
  setColor(colorWhite, colorBlack, keepNone);
  // Blanks the whole row first, so nothing older shows beside the question.
  printText(std::string(textColumns, ' '), false);
  locate(questionRow, 1);
  printText(playQuestion, false);
  locate(promptRow, 1);
  const std::string line = inputLine("", false, false);
  setPages(1, 0);
  return line;
}

static bool savePlayCommand(const App& app, const std::string& line) {
  return app.startDir && replaceWithLines(*app.startDir, playFileName, {line}, 0666);
}

static void tell(App& app, const std::string& line, Color color) {
  app.played = {line, color};
}

// The level the game is given: the deployed copy where the profile deploys, made now when the
// compile before did not; empty, with the reason told, when it cannot be made.
static std::string levelToPlay(App& app, bool compiledNow) {
  const std::string& deployDir = app.batch.steps.deployDir;
  if (deployDir.empty()) return absoluteCompiledPath(app.shown.selectedPath);
  const CompileRecords& records = app.batch.compiles.records;
  if (compiledNow && !records.empty() && !records.back().deployedTo.empty()) {
    return absolutePathOf(records.back().deployedTo);
  }
  const std::string compiled = compiledPathOf(app.shown.selectedPath);
  const DeployResult deployed =
      deployCopy(app.shown.dir, compiledPathOf(app.shown.selectedName), deployDir);
  if (deployed.failure.empty()) return absolutePathOf(deployed.path);
  beep();
  tell(app,
       lineAboutPath("Cannot deploy ", compiled, " to " + deployDir + ": " + deployed.failure,
                     size_t(textColumns)),
       colorLightRed);
  return "";
}

// compiledNow: the compile of this F7 is the last command's, and its warnings are told.
static void startGame(App& app, const std::vector<std::string>& words, bool saved,
                      bool compiledNow) {
  const std::string compiled = compiledPathOf(app.shown.selectedPath);
  const std::string level = levelToPlay(app, compiledNow);
  if (level.empty()) return;
  const int failure = startDetachedProgram(withPlaceholder(words, level));
  const size_t width = size_t(textColumns);
  if (failure != 0) {
    beep();
    tell(app,
         lineAboutPath("Cannot play ", compiled, ": " + words[0] + ": " + std::strerror(failure),
                       width),
         colorLightRed);
    return;
  }
  const std::string unsaved = saved ? "" : " (play.ini could not be written)";
  // An upgrade that failed is told instead: the level plays with its old radii.
  if (compiledNow && !app.batch.compiles.upgradeFailedMap.empty()) return;
  if (compiledNow && warnedCompiles(app.batch.compiles.records) > 0) {
    tell(app,
         lineAboutPath("Compiled with warnings; playing ", compiled, unsaved + "  <F5> Show output",
                       width),
         colorYellow);
  } else {
    tell(app, lineAboutPath("Playing ", compiled, unsaved, width), colorGreen);
  }
}

bool playSelected(App& app) {
  if (!app.shown.mayCompile) return false;  // no level is selected
  const SettingsLines read = readPlayCommand(app);
  if (!read.refusal.empty()) {
    beep();  // nothing of a file that may not be ours runs, nor is it written over
    tell(app, read.refusal, colorLightRed);
    return false;
  }
  std::string command = read.lines.empty() ? "" : read.lines[0];
  bool saved = true;
  if (commandWords(command).empty()) {
    command = askForPlayCommand();
    if (commandWords(command).empty()) return false;
    saved = savePlayCommand(app, command);
  }
  const bool compileFirst = needsCompileIn(app.shown.dir, app.shown.selectedName);
  if (compileFirst) {
    compileSelected(app.batch, app.shown, takeStopKey);
    if (app.batch.compiles.quitAsked) return true;
    if (failedCompiles(app.batch.compiles.records) > 0) return false;  // its failure line stands
  }
  startGame(app, commandWords(command), saved, compileFirst);
  return false;
}
