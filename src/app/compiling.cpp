#include "app/compiling.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <deque>

#include "app/app_state.h"
#include "app/goal_radius_question.h"
#include "app/map_compiler.h"
#include "browser/screen_layout.h"
#include "mapfile/goal_radius.h"
#include "platform/captured_run.h"
#include "platform/file_stamp.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "platform/utf8_cells.h"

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
  app.compiles.outcome = commandOutcomeLine(app.compiles, size_t(textColumns));
}

std::string compiledPathOf(const std::string& mapPath) {
  const std::string base = mapPath.size() >= 4 ? mapPath.substr(0, mapPath.size() - 4) : "";
  return base + ".sol";
}

// The prefix, the map path cut to leave room for the seconds so far, then the compile's latest
// output line as far as the width allows.
static std::string progressText(const std::string& prefix, const CompileRecord& running,
                                size_t width) {
  const std::string seconds = "  " + secondsText(Clock::now() - running.run.started);
  const size_t room =
      prefix.size() + seconds.size() < width ? width - prefix.size() - seconds.size() : 0;
  std::string line = prefix + pathToFit(running.mapPath, room) + seconds;
  std::string latest = latestOutputLine(running.run.output);
  std::replace(latest.begin(), latest.end(), '\t', ' ');
  if (!latest.empty() && cellCount(line) + 2 < width) line += "  " + latest;
  return line.substr(0, bytesOfCells(line, width));
}

std::string progressLine(const CompileSession& session, const CompileRecord& running,
                         size_t width) {
  std::string prefix = running.run.stopping ? "Stopping " : "Compiling ";
  if (session.planned > 1) {
    const size_t position = session.records.size() + 1;
    prefix += std::to_string(position) + " of " +
              std::to_string(std::max<size_t>(session.planned, position)) + ": ";
  }
  return progressText(prefix, running, width);
}

// Row 37 of the page the user sees, whatever the pass is drawing on the other page meanwhile.
static void showProgress(const std::string& line) {
  const int row = screen.cursorRow, column = screen.cursorColumn;
  const Color foreground = screen.foreground, background = screen.background;
  const int work = screen.workPage, visible = screen.visiblePage;
  setPages(visible, visible);
  drawBottomLine(line, colorYellow);
  setPages(work, visible);
  locate(row, column);
  setColor(foreground, background, keepNone);
}

// Ctrl+C stops the compiles under way, the close button too; every other key waits its turn.
static bool takeStopKey() {
  const Key key = takeQueuedKey({keyCtrlC, keyClose});
  if (key.empty()) return false;
  app.compiles.stopAsked = true;
  if (key == keyClose) app.compiles.quitAsked = true;
  return true;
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

// A compile under way, with what its compiled file was before it.
struct StartedCompile {
  CompileRecord record;
  FileStamp before;
  bool ended = false;
};

static StartedCompile startCompile(const std::string& mapPath) {
  StartedCompile started;
  started.record.mapPath = mapPath;
  started.before = fileStampOf(compiledPathOf(mapPath));
  startCapturedRun(started.record.run, compilerProgram, compilerArguments(mapPath));
  return started;
}

static void recordCompile(StartedCompile& started) {
  if (compileFailed(started.record)) keepFailedLevelOutdated(started.record, started.before);
  app.compiles.records.push_back(std::move(started.record));
}

void runCompiler(const std::string& mapPath) {
  StartedCompile started = startCompile(mapPath);
  CapturedRun& run = started.record.run;
  auto nextProgress = run.started + firstProgress;
  while (!serviceCapturedRun(run)) {
    if (takeStopKey()) stopCapturedRun(run);
    if (Clock::now() >= nextProgress) {
      showProgress(progressLine(app.compiles, started.record, size_t(textColumns)));
      nextProgress = Clock::now() + progressEvery;
    }
    waitForCapturedRuns({&run}, keyCheckMs);
  }
  recordCompile(started);
}

// What keeps a yes from being carried out, for the bottom row.
static const char* upgradeFailureText(UpgradeResult result) {
  switch (result) {
    case UpgradeResult::NameTooLong:
      return "its name leaves no room for the backup";
    case UpgradeResult::CannotRead:
      return "it could not be read";
    case UpgradeResult::UntrustedLink:
      return "another user's link, not followed";
    case UpgradeResult::WriteFailed:
      return "disk full or read-only?";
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
  if (app.compiles.upgradeFailedMap.empty()) {
    app.compiles.upgradeFailedMap = mapPath;
    app.compiles.upgradeFailedWhy = upgradeFailureText(result);
  }
}

void compileSelected() {
  beginCompileCommand(1);
  bool upgradeAll = false;  // one map: "All" has no later map to answer for
  upgradeBeforeCompiling(app.selectedPath, upgradeAll);
  runCompiler(app.selectedPath);
  finishCompileCommand();
}

static bool batchCompiles(const LevelRow& row) {
  return app.batch.kind == BatchKind::All ||
         (app.batch.kind == BatchKind::Outdated && row.compiledDate < row.mapDate);
}

// With -j above 1, in the compiling pass: the maps of the rows it compiles, in list order, known
// before the first row is drawn, and how many of them have been started.
struct BatchPlan {
  std::vector<std::string> maps;
  size_t started = 0;
};
static BatchPlan plan;

// The compiles a parallel batch has started and whose rows are not finished yet, oldest first.
// The rows are finished in list order, so the oldest is always that of the row being drawn.
static std::deque<StartedCompile> underWay;

static size_t stillRunning() {
  return size_t(std::count_if(underWay.begin(), underWay.end(),
                              [](const StartedCompile& c) { return !c.ended; }));
}

static void serviceUnderWay() {
  for (StartedCompile& compile : underWay) {
    if (!compile.ended) compile.ended = serviceCapturedRun(compile.record.run);
  }
}

static void waitForUnderWay() {
  std::vector<CapturedRun*> runs;
  for (StartedCompile& compile : underWay) {
    if (!compile.ended) runs.push_back(&compile.record.run);
  }
  if (!runs.empty()) waitForCapturedRuns(runs, keyCheckMs);
}

static void stopUnderWay() {
  for (StartedCompile& compile : underWay) {
    if (!compile.ended) stopCapturedRun(compile.record.run);
  }
}

// "Compiling 3 at once, 5 of 12 done: levels/foo.map  2.4 s  " and its latest line.
static std::string parallelProgressLine(const StartedCompile& awaited, size_t width) {
  const std::string prefix = "Compiling " + std::to_string(stillRunning()) + " at once, " +
                             std::to_string(app.compiles.records.size()) + " of " +
                             std::to_string(plan.maps.size()) + " done: ";
  return progressText(prefix, awaited.record, width);
}

// Starts the planned compiles that follow, in list order, while fewer than -j run; one whose
// map holds an old goal radius waits for its row, where its question is asked in turn.
static void startAhead() {
  while (!app.compiles.stopAsked && plan.started < plan.maps.size() && stillRunning() < app.jobs) {
    const std::string& mapPath = plan.maps[plan.started];
    if (!app.batch.upgradeAll && hasOldGoalRadius(mapPath)) return;
    upgradeBeforeCompiling(mapPath, app.batch.upgradeAll);
    underWay.push_back(startCompile(mapPath));
    ++plan.started;
  }
}

// Services every compile under way until the oldest has ended, starting more as others end.
static void awaitOldest() {
  StartedCompile& oldest = underWay.front();
  auto nextProgress = oldest.record.run.started + firstProgress;
  for (;;) {
    serviceUnderWay();
    if (oldest.ended) return;
    if (takeStopKey()) stopUnderWay();
    startAhead();
    if (Clock::now() >= nextProgress) {
      showProgress(parallelProgressLine(oldest, size_t(textColumns)));
      nextProgress = Clock::now() + progressEvery;
    }
    waitForUnderWay();
  }
}

// A stopped batch: what is still running ends now, each recorded in list order.
static void finishUnderWay() {
  while (!underWay.empty()) {
    awaitOldest();
    recordCompile(underWay.front());
    underWay.pop_front();
  }
}

// The row's own compile: started here (after its question) unless it was started ahead; the
// row is finished, in order, once it has ended.
static void parallelBatchStep(const std::string& mapPath) {
  if (underWay.empty() || underWay.front().record.mapPath != mapPath) {
    while (stillRunning() >= app.jobs) {  // never more than -j at once
      serviceUnderWay();
      waitForUnderWay();
    }
    upgradeBeforeCompiling(mapPath, app.batch.upgradeAll);
    underWay.push_front(startCompile(mapPath));
    if (plan.started < plan.maps.size() && plan.maps[plan.started] == mapPath) ++plan.started;
  }
  startAhead();
  awaitOldest();
  recordCompile(underWay.front());
  underWay.pop_front();
  if (app.compiles.stopAsked) finishUnderWay();
}

void planBatch(const std::string& filterDir, const std::vector<LevelRow>& rows) {
  plan = BatchPlan{};
  if (!app.batch.compiling || app.jobs <= 1) return;
  for (const LevelRow& row : rows) {
    if (batchCompiles(row)) plan.maps.push_back(filterDir + row.mapFileName);
  }
}

bool batchStep(const std::string& mapPath, const LevelRow& row) {
  if (!batchCompiles(row)) return false;
  if (!app.batch.compiling) {  // the announcing pass: the rows the batch will compile
    ++app.compiles.planned;
    return false;
  }
  if (app.compiles.stopAsked) return false;  // stopped: the rest of the batch is left out
  if (app.jobs > 1 && !plan.maps.empty()) {
    parallelBatchStep(mapPath);
    return true;
  }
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
