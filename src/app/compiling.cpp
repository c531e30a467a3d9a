#include "app/compiling.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>

#include "app/app_state.h"
#include "app/goal_radius_question.h"
#include "app/map_compiler.h"
#include "browser/screen_layout.h"
#include "platform/captured_run.h"
#include "platform/file_stamp.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

using Clock = std::chrono::steady_clock;

// A compile that ends quickly never shows progress: the page stays as it will be after it.
static constexpr auto firstProgress = std::chrono::milliseconds(100);
static constexpr auto progressEvery = std::chrono::milliseconds(250);
static constexpr int keyCheckMs = 50;

void beginCompileCommand(uint32_t planned) {
  app.compiles = CompileSession{};
  app.compiles.planned = planned;
}

void finishCompileCommand() {
  app.compiles.outcome = compileOutcomeLine(app.compiles.records, size_t(textColumns));
  if (app.compiles.outcome.empty()) app.compiles.outcome = app.compiles.upgradeFailure;
}

std::string compiledPathOf(const std::string& mapPath) {
  const std::string base = mapPath.size() >= 4 ? mapPath.substr(0, mapPath.size() - 4) : "";
  return base + ".sol";
}

std::string progressLine(const CompileSession& session, const CompileRecord& running,
                         size_t width) {
  std::string prefix = running.run.stopping ? "Stopping " : "Compiling ";
  if (session.planned > 1) {
    const size_t position = session.records.size() + 1;
    prefix += std::to_string(position) + " of " +
              std::to_string(std::max<size_t>(session.planned, position)) + ": ";
  }
  const std::string seconds = "  " + secondsText(Clock::now() - running.run.started);
  const size_t room =
      prefix.size() + seconds.size() < width ? width - prefix.size() - seconds.size() : 0;
  std::string line = prefix + pathToFit(running.mapPath, room) + seconds;
  std::string latest = latestOutputLine(running.run.output);
  std::replace(latest.begin(), latest.end(), '\t', ' ');
  if (!latest.empty() && line.size() + 2 < width) line += "  " + latest;
  return line.substr(0, width);
}

// Row 37 of the page the user sees, whatever the pass is drawing on the other page meanwhile.
static void showProgress(const CompileRecord& running) {
  const int row = screen.cursorRow, column = screen.cursorColumn;
  const Color foreground = screen.foreground, background = screen.background;
  const int work = screen.workPage, visible = screen.visiblePage;
  setPages(visible, visible);
  drawBottomLine(progressLine(app.compiles, running, size_t(textColumns)), colorYellow);
  setPages(work, visible);
  locate(row, column);
  setColor(foreground, background, keepNone);
}

// Ctrl+C stops the compile, the close button too; every other key waits its turn.
static void takeStopKeys(CapturedRun& run) {
  const Key key = takeQueuedKey({keyCtrlC, keyClose});
  if (key.empty()) return;
  app.compiles.stopAsked = true;
  if (key == keyClose) app.compiles.quitAsked = true;
  stopCapturedRun(run);
}

// A failed compile must not leave a compiled file that looks newer than its map: one written
// during the run gets a time before the map's (or its old time, if that was earlier still).
static void keepFailedLevelOutdated(const CompileRecord& record, const FileStamp& before) {
  const std::string compiledPath = compiledPathOf(record.mapPath);
  if (!writtenSince(before, fileStampOf(compiledPath))) return;
  struct stat map;
  if (stat(record.mapPath.c_str(), &map) != 0) return;
  time_t seconds = map.st_mtim.tv_sec - 1;
  if (before.regular) seconds = std::min(seconds, before.modified.tv_sec);
  setModifiedSeconds(compiledPath, seconds);
}

void runCompiler(const std::string& mapPath) {
  CompileRecord record;
  record.mapPath = mapPath;
  const FileStamp before = fileStampOf(compiledPathOf(mapPath));
  CapturedRun& run = record.run;
  startCapturedRun(run, compilerProgram, compilerArguments(mapPath));
  auto nextProgress = run.started + firstProgress;
  while (!serviceCapturedRun(run)) {
    takeStopKeys(run);
    if (Clock::now() >= nextProgress) {
      showProgress(record);
      nextProgress = Clock::now() + progressEvery;
    }
    waitForCapturedRuns({&run}, keyCheckMs);
  }
  if (compileFailed(record)) keepFailedLevelOutdated(record, before);
  app.compiles.records.push_back(std::move(record));
}

// What keeps a yes from being carried out, for the bottom row.
static const char* upgradeFailureText(UpgradeResult result) {
  switch (result) {
    case UpgradeResult::NameTooLong:
      return "its name leaves no room for the backup";
    case UpgradeResult::CannotRead:
      return "it could not be read";
    case UpgradeResult::WriteFailed:
      return "it could not be written: disk full or read-only?";
    case UpgradeResult::BackupFailed:
      return "no backup could be made";
    default:
      return "";
  }
}

// An old goal line that could not be upgraded is never passed over in silence.
static void upgradeBeforeCompiling(const std::string& mapPath, bool& upgradeAll) {
  const UpgradeResult result = upgradeGoalRadii(mapPath, upgradeAll);
  if (!upgradeFailed(result)) return;
  beep();
  if (app.compiles.upgradeFailure.empty()) {
    app.compiles.upgradeFailure =
        upgradeFailureLine(mapPath, upgradeFailureText(result), size_t(textColumns));
  }
}

void compileSelected() {
  beginCompileCommand(1);
  bool upgradeAll = false;  // one map: "All" has no later map to answer for
  upgradeBeforeCompiling(app.selectedPath, upgradeAll);
  runCompiler(app.selectedPath);
  finishCompileCommand();
}

bool batchStep(const std::string& mapPath, const LevelRow& row) {
  const bool compileAll = app.batch.kind == BatchKind::All;
  const bool compileOutdated =
      app.batch.kind == BatchKind::Outdated && row.compiledDate < row.mapDate;
  if (!compileAll && !compileOutdated) return false;
  if (!app.batch.compiling) {  // the announcing pass: the rows the batch will compile
    ++app.compiles.planned;
    return false;
  }
  if (app.compiles.stopAsked) return false;  // stopped: the rest of the batch is left out
  upgradeBeforeCompiling(mapPath, app.batch.upgradeAll);
  runCompiler(mapPath);
  return true;
}

bool watchStep(const std::string& mapPath, const LevelRow& row) {
  if (app.batch.kind != BatchKind::None) return false;
  if (!watchWantsCompile(app.watching, mapPath, row)) return false;
  beginCompileCommand(1);
  bool upgradeAll = false;
  upgradeBeforeCompiling(mapPath, upgradeAll);
  runCompiler(mapPath);
  finishCompileCommand();
  return true;
}
