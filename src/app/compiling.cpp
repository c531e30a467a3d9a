#include "app/compiling.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "app/app_state.h"
#include "app/goal_radius_question.h"
#include "app/map_compiler.h"
#include "app/output_rows.h"
#include "browser/screen_layout.h"
#include "mapfile/goal_radius.h"
#include "mapfile/safe_replace.h"
#include "platform/captured_run.h"
#include "platform/content_hash.h"
#include "platform/file_stamp.h"
#include "platform/file_status.h"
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
  CompileSession& session = app.compiles;
  session.outcome = commandOutcomeLine(session, size_t(textColumns));
  const bool warningsOnly = !session.outcome.empty() && failedCompiles(session.records) == 0 &&
                            session.upgradeFailedMap.empty();
  session.outcomeColor = warningsOnly ? colorYellow : colorLightRed;
  if (session.outcome.empty()) session.outcome = session.refused;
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

void showProgressLine(const std::string& line) {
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

// A map as a command reaches it: by its name in the directory the page showed, held open; its
// path is what the compiler is given.
struct MapInDir {
  const HeldDir& dir;
  const std::string& path;
  const std::string& name;
};

// A failed compile must not leave a compiled file that looks newer than its map: one written
// during the run gets a time before the map's (or its old time, if that was earlier still).
static void keepFailedLevelOutdated(const StartedCompile& started) {
  const std::string compiledName = compiledPathOf(started.mapName);
  if (!writtenSince(started.before, fileStampAt(started.dir, compiledName))) return;
  FileStatus map;
  if (!statAt(started.dir, started.mapName, map, true)) return;
  time_t seconds = map.modified.tv_sec - 1;
  if (started.before.regular) seconds = std::min(seconds, started.before.modified.tv_sec);
  setModifiedSecondsAt(started.dir, compiledName, seconds);
}

static StartedCompile startCompile(const MapInDir& map, int copyTarget = 1) {
  StartedCompile started;
  started.record.mapPath = map.path;
  started.dir = sameDirAgain(map.dir);
  started.mapName = map.name;
  started.before = fileStampAt(map.dir, compiledPathOf(map.name));
  started.record.run.copy.target = copyTarget;
  startCapturedRun(started.record.run, compilerProgram, compilerArguments(map.path));
  return started;
}

StartedCompile startCompile(const std::string& mapPath, int copyTarget) {
  const MapInDir map{holdDirectory(directoryOf(mapPath)), mapPath, lastName(mapPath)};
  return startCompile(map, copyTarget);
}

void settleCompile(StartedCompile& started) {
  started.record.warnings = troubleLineCount(keptOutputText(started.record.run.output));
  if (compileFailed(started.record)) keepFailedLevelOutdated(started);
}

static void recordCompile(StartedCompile& started) {
  settleCompile(started);
  app.compiles.records.push_back(std::move(started.record));
}

// The compiler is given a path: it must still lead to the directory the page showed, or the
// command would act on another one.
static bool stillShown(const MapInDir& map) {
  const std::string dirPath = map.path.substr(0, map.path.size() - map.name.size());
  if (sameDirectory(holdDirectory(dirPath), map.dir)) return true;
  beep();
  if (app.compiles.refused.empty()) {
    app.compiles.refused = "Not compiled: " + (dirPath.empty() ? "." : dirPath) +
                           " no longer leads to the directory shown";
  }
  return false;
}

static void runCompiler(const MapInDir& map) {
  StartedCompile started = startCompile(map);
  CapturedRun& run = started.record.run;
  auto nextProgress = run.started + firstProgress;
  while (!serviceCapturedRun(run)) {
    if (takeStopKey()) stopCapturedRun(run);
    if (Clock::now() >= nextProgress) {
      showProgressLine(progressLine(app.compiles, started.record, size_t(textColumns)));
      nextProgress = Clock::now() + progressEvery;
    }
    waitForCapturedRuns({&run}, keyCheckMs);
  }
  recordCompile(started);
}

void runCompiler(const std::string& mapPath) {
  const std::string name = lastName(mapPath);
  runCompiler({holdDirectory(directoryOf(mapPath)), mapPath, name});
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
static void upgradeBeforeCompiling(const MapInDir& map, bool& upgradeAll) {
  const UpgradeResult result = upgradeGoalRadii(map.dir, map.path, map.name, upgradeAll);
  if (!upgradeFailed(result)) return;
  beep();
  if (app.compiles.upgradeFailedMap.empty()) {
    app.compiles.upgradeFailedMap = map.path;
    app.compiles.upgradeFailedWhy = upgradeFailureText(result);
  }
}

void compileSelected() {
  beginCompileCommand(1);
  const std::string& path = app.selectedPath;
  const std::string name =
      path.starts_with(app.filterDir) ? path.substr(app.filterDir.size()) : lastName(path);
  const MapInDir map{app.shownDir, path, name};
  if (stillShown(map)) {
    bool upgradeAll = false;  // one map: "All" has no later map to answer for
    upgradeBeforeCompiling(map, upgradeAll);
    runCompiler(map);
  }
  finishCompileCommand();
}

static bool batchCompiles(const LevelRow& row) {
  return app.batch.kind == BatchKind::All ||
         (app.batch.kind == BatchKind::Outdated && compiledOlder(row));
}

// With -j above 1, in the compiling pass: the maps of the rows it compiles, in list order, known
// before the first row is drawn, and how many of them have been started.
struct BatchPlan {
  // The compiling pass's, which outlives the plan's use; none for maps of many directories.
  const HeldDir* dir = nullptr;
  std::vector<std::string> maps, names;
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
    const HeldDir own = plan.dir ? HeldDir{} : holdDirectory(directoryOf(mapPath));
    const MapInDir map{plan.dir ? *plan.dir : own, mapPath,
                       plan.dir ? plan.names[plan.started] : lastName(mapPath)};
    if (!app.batch.upgradeAll && hasOldGoalRadius(map.dir, map.name)) return;
    if (!stillShown(map)) return;  // its row is not compiled either
    upgradeBeforeCompiling(map, app.batch.upgradeAll);
    underWay.push_back(startCompile(map));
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
      showProgressLine(parallelProgressLine(oldest, size_t(textColumns)));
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
static void parallelBatchStep(const MapInDir& map) {
  const std::string& mapPath = map.path;
  if (underWay.empty() || underWay.front().record.mapPath != mapPath) {
    while (stillRunning() >= app.jobs) {  // never more than -j at once
      serviceUnderWay();
      waitForUnderWay();
    }
    upgradeBeforeCompiling(map, app.batch.upgradeAll);
    underWay.push_front(startCompile(map));
    if (plan.started < plan.maps.size() && plan.maps[plan.started] == mapPath) ++plan.started;
  }
  startAhead();
  awaitOldest();
  recordCompile(underWay.front());
  underWay.pop_front();
  if (app.compiles.stopAsked) finishUnderWay();
}

void planBatch(const HeldDir& dir, const std::string& filterDir,
               const std::vector<LevelRow>& rows) {
  plan = BatchPlan{};
  plan.dir = &dir;
  if (!app.batch.compiling || app.jobs <= 1) return;
  for (const LevelRow& row : rows) {
    if (!batchCompiles(row)) continue;
    plan.maps.push_back(filterDir + row.mapFileName);
    plan.names.push_back(row.mapFileName);
  }
}

bool batchStep(const HeldDir& dir, const std::string& mapPath, const LevelRow& row) {
  if (!batchCompiles(row)) return false;
  if (!app.batch.compiling) {  // the announcing pass: the rows the batch will compile
    ++app.compiles.planned;
    return false;
  }
  if (app.compiles.stopAsked) return false;  // stopped: the rest of the batch is left out
  const MapInDir map{dir, mapPath, row.mapFileName};
  const bool startedAhead = !underWay.empty() && underWay.front().record.mapPath == mapPath;
  if (!startedAhead && !stillShown(map)) return false;
  if (app.jobs > 1 && !plan.maps.empty()) {
    parallelBatchStep(map);
    return true;
  }
  upgradeBeforeCompiling(map, app.batch.upgradeAll);
  runCompiler(map);
  return true;
}

void compileMapList(const std::vector<std::string>& mapPaths) {
  beginCompileCommand(uint32_t(mapPaths.size()));
  app.batch.upgradeAll = false;
  plan = BatchPlan{};  // no pass's directory: each map's is held as it starts
  if (app.jobs > 1) plan.maps = mapPaths;
  for (const std::string& mapPath : mapPaths) {
    if (app.compiles.stopAsked) break;
    const HeldDir dir = holdDirectory(directoryOf(mapPath));
    const MapInDir map{dir, mapPath, lastName(mapPath)};
    if (app.jobs > 1) {
      parallelBatchStep(map);
    } else {
      upgradeBeforeCompiling(map, app.batch.upgradeAll);
      runCompiler(map);
    }
  }
  app.batch = Batch{};
  finishCompileCommand();
}

// The text a compile is about to read: the map's file and a hash of its bytes.
struct MapText {
  FileStamp file;
  std::optional<uint64_t> hash;
};

static MapText mapTextOf(const std::string& mapPath) {
  const FileStamp file = targetStampOf(mapPath);
  return MapText{file, contentHashOf(mapPath)};
}

// Compiles the map under watching, and again while it was saved with another text during the
// compile: that compile read the old one. The command is begun; each compile after the first is
// one of its own.
static void compileWatched(const MapInDir& map, MapText text) {
  const std::string& mapPath = map.path;
  for (;;) {
    runCompiler(map);
    finishCompileCommand();
    const FileStamp after = targetStampOf(mapPath);
    noteCompiled(app.watching, mapPath, after, text.hash);
    if (app.compiles.stopAsked || !modifiedSince(text.file, after)) return;
    const std::optional<uint64_t> now = contentHashOf(mapPath);
    if (now == text.hash) return;  // touched only, as some compilers do to their map
    text = MapText{after, now};
    beginCompileCommand(1);
  }
}

bool watchStep(const HeldDir& dir, const std::string& mapPath, const LevelRow& row) {
  if (app.batch.kind != BatchKind::None) return false;
  if (!watchSeesSave(app.watching, mapPath, targetStampOf(mapPath)) || !compiledOlder(row)) {
    return false;
  }
  MapText text = mapTextOf(mapPath);
  if (textCompiled(app.watching, mapPath, text.hash)) return false;
  beginCompileCommand(1);
  const MapInDir map{dir, mapPath, row.mapFileName};
  if (!stillShown(map)) {
    finishCompileCommand();
    return true;
  }
  bool upgradeAll = false;
  upgradeBeforeCompiling(map, upgradeAll);
  if (modifiedSince(text.file, targetStampOf(mapPath))) text = mapTextOf(mapPath);  // upgraded
  compileWatched(map, text);
  return true;
}
