#include "app/compile/compiling.h"

#include <algorithm>
#include <chrono>
#include <deque>

#include "app/compile/compile_run_keys.h"
#include "app/compile/map_compiler.h"
#include "app/compile/output_rows.h"
#include "app/goal_radius_question.h"
#include "browser/screen_layout.h"
#include "mapfile/goal_radius.h"
#include "mapfile/level_files.h"
#include "mapfile/safe_replace.h"
#include "platform/files/content_hash.h"
#include "platform/files/file_stamp.h"
#include "platform/process/captured_run.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"

using Clock = std::chrono::steady_clock;

// A compile that ends quickly never shows progress: the page stays as it will be after it.
static constexpr auto firstProgress = std::chrono::milliseconds(100);
static constexpr auto progressEvery = std::chrono::milliseconds(250);
static constexpr int keyCheckMs = 50;

void beginCompileCommand(CompileSession& session, uint32_t planned) {
  session = CompileSession{};
  session.planned = planned;
}

void finishCompileCommand(CompileSession& session) {
  session.outcome = commandOutcomeLine(session, size_t(textColumns));
  const bool warningsOnly = !session.outcome.empty() && failedCompiles(session.records) == 0 &&
                            session.upgradeFailedMap.empty();
  session.outcomeColor = warningsOnly ? colorYellow : colorLightRed;
  if (session.outcome.empty()) session.outcome = session.refused;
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
  const int work = screen.workPage, visible = screen.visiblePage;
  setPages(visible, visible);
  drawBottomLine(line, colorYellow);
  setPages(work, visible);
}

// Ctrl+C stops the compiles under way, the close button too; every other key waits its turn.
static bool takeStopKey(CompileSession& session) {
  const std::optional<RunKeyAction> action = takeRunKey();
  if (!action) return false;
  session.stopAsked = true;
  if (*action == RunKeyAction::StopAndLeave) session.quitAsked = true;
  return true;
}

// A map as a command reaches it: by its name in the directory the page showed, held open; the
// compiler is given its path, or the held directory where others could redirect the path.
struct MapInDir {
  const HeldDir& dir;
  const std::string& path;
  const std::string& name;
};

static StartedCompile startCompile(const MapInDir& map, int copyTarget = 1) {
  StartedCompile started;
  started.record.mapPath = map.path;
  started.dir = sameDirAgain(map.dir);
  started.mapName = map.name;
  started.before = fileStampAt(map.dir, compiledPathOf(map.name));
  started.record.run.copy.target = copyTarget;
  startCompiler(started.record.run, started.dir, map.path, map.name);
  return started;
}

StartedCompile startCompile(const std::string& mapPath, int copyTarget) {
  const MapInDir map{holdDirectory(directoryOf(mapPath)), mapPath, lastName(mapPath)};
  return startCompile(map, copyTarget);
}

static void recordCompile(CompileSession& session, StartedCompile& started) {
  settleCompile(started);
  session.records.push_back(std::move(started.record));
}

// The oldest compile under way, finished, is the next of the session's records.
static void recordOldest(Batch& batch) {
  batch.compiles.records.push_back(finishOldest(batch.underWay));
}

// The compiler is given a path: it must still lead to the directory the page showed, or the
// command would act on another one.
static bool stillShown(CompileSession& session, const MapInDir& map) {
  const std::string dirPath = map.path.substr(0, map.path.size() - map.name.size());
  if (sameDirectory(holdDirectory(dirPath), map.dir)) return true;
  beep();
  if (session.refused.empty()) {
    session.refused = "Not compiled: " + (dirPath.empty() ? "." : dirPath) +
                      " no longer leads to the directory shown";
  }
  return false;
}

static void runCompiler(CompileSession& session, const MapInDir& map) {
  StartedCompile started = startCompile(map);
  CapturedRun& run = started.record.run;
  auto nextProgress = run.started + firstProgress;
  while (!serviceCapturedRun(run)) {
    if (takeStopKey(session)) stopCapturedRun(run);
    if (Clock::now() >= nextProgress) {
      showProgressLine(progressLine(session, started.record, size_t(textColumns)));
      nextProgress = Clock::now() + progressEvery;
    }
    waitForCapturedRuns({&run}, keyCheckMs);
  }
  recordCompile(session, started);
}

void runCompiler(CompileSession& session, const std::string& mapPath) {
  const std::string name = lastName(mapPath);
  runCompiler(session, {holdDirectory(directoryOf(mapPath)), mapPath, name});
}

// What keeps a yes from being carried out, for the bottom row.
const char* upgradeFailureText(UpgradeResult result) {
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
static void upgradeBeforeCompiling(CompileSession& session, const MapInDir& map, bool& upgradeAll) {
  const UpgradeResult result = upgradeGoalRadii(map.dir, map.path, map.name, upgradeAll);
  if (!upgradeFailed(result)) return;
  beep();
  if (session.upgradeFailedMap.empty()) {
    session.upgradeFailedMap = map.path;
    session.upgradeFailedWhy = upgradeFailureText(result);
  }
}

void compileSelected(CompileSession& session, const BrowserResult& shown) {
  beginCompileCommand(session, 1);
  const std::string& path = shown.selectedPath;
  const std::string name =
      path.starts_with(shown.filterDir) ? path.substr(shown.filterDir.size()) : lastName(path);
  const MapInDir map{shown.dir, path, name};
  if (stillShown(session, map)) {
    bool upgradeAll = false;  // one map: "All" has no later map to answer for
    upgradeBeforeCompiling(session, map, upgradeAll);
    runCompiler(session, map);
  }
  finishCompileCommand(session);
}

static bool batchCompiles(BatchKind kind, const LevelRow& row) {
  return kind == BatchKind::All || (kind == BatchKind::Outdated && compiledOlder(row));
}

// "Compiling 3 at once, 5 of 12 done: levels/foo.map  2.4 s  " and its latest line.
static std::string parallelProgressLine(const Batch& batch, const StartedCompile& awaited,
                                        size_t width) {
  const std::string prefix = "Compiling " + std::to_string(stillRunning(batch.underWay)) +
                             " at once, " + std::to_string(batch.compiles.records.size()) + " of " +
                             std::to_string(batch.plan.maps.size()) + " done: ";
  return progressText(prefix, awaited.record, width);
}

// Starts the planned compiles that follow, in list order, while fewer than -j run; one whose
// map holds an old goal radius waits for its row, where its question is asked in turn.
static void startAhead(Batch& batch) {
  while (!batch.compiles.stopAsked && batch.plan.started < batch.plan.maps.size() &&
         stillRunning(batch.underWay) < batch.jobs) {
    const std::string& mapPath = batch.plan.maps[batch.plan.started];
    const HeldDir own = batch.plan.dir ? HeldDir{} : holdDirectory(directoryOf(mapPath));
    const MapInDir map{batch.plan.dir ? *batch.plan.dir : own, mapPath,
                       batch.plan.dir ? batch.plan.names[batch.plan.started] : lastName(mapPath)};
    if (!batch.upgradeAll && hasOldGoalRadius(map.dir, map.name)) return;
    if (!stillShown(batch.compiles, map)) return;  // its row is not compiled either
    upgradeBeforeCompiling(batch.compiles, map, batch.upgradeAll);
    batch.underWay.push_back(startCompile(map));
    ++batch.plan.started;
  }
}

// Services every compile under way until the oldest has ended, starting more as others end.
static void awaitOldest(Batch& batch) {
  StartedCompile& oldest = batch.underWay.front();
  auto nextProgress = oldest.record.run.started + firstProgress;
  for (;;) {
    serviceUnderWay(batch.underWay);
    if (oldest.ended) return;
    if (takeStopKey(batch.compiles)) stopUnderWay(batch.underWay);
    startAhead(batch);
    if (Clock::now() >= nextProgress) {
      showProgressLine(parallelProgressLine(batch, oldest, size_t(textColumns)));
      nextProgress = Clock::now() + progressEvery;
    }
    waitForUnderWay(batch.underWay, keyCheckMs);
  }
}

// A stopped batch: what is still running ends now, each recorded in list order.
static void finishUnderWay(Batch& batch) {
  while (!batch.underWay.empty()) {
    awaitOldest(batch);
    recordOldest(batch);
  }
}

// The row's own compile: started here (after its question) unless it was started ahead; the
// row is finished, in order, once it has ended.
static void parallelBatchStep(Batch& batch, const MapInDir& map) {
  const std::string& mapPath = map.path;
  if (batch.underWay.empty() || batch.underWay.front().record.mapPath != mapPath) {
    while (stillRunning(batch.underWay) >= batch.jobs) {  // never more than -j at once
      serviceUnderWay(batch.underWay);
      waitForUnderWay(batch.underWay, keyCheckMs);
    }
    upgradeBeforeCompiling(batch.compiles, map, batch.upgradeAll);
    batch.underWay.push_front(startCompile(map));
    if (batch.plan.started < batch.plan.maps.size() &&
        batch.plan.maps[batch.plan.started] == mapPath)
      ++batch.plan.started;
  }
  startAhead(batch);
  awaitOldest(batch);
  recordOldest(batch);
  if (batch.compiles.stopAsked) finishUnderWay(batch);
}

void planBatch(Batch& batch, const HeldDir& dir, const std::string& filterDir,
               const std::vector<LevelRow>& rows) {
  batch.plan = BatchPlan{};
  batch.plan.dir = &dir;
  if (!batch.compiling || batch.jobs <= 1) return;
  for (const LevelRow& row : rows) {
    if (!batchCompiles(batch.kind, row)) continue;
    batch.plan.maps.push_back(filterDir + row.mapFileName);
    batch.plan.names.push_back(row.mapFileName);
  }
}

bool batchStep(Batch& batch, const HeldDir& dir, const std::string& mapPath, const LevelRow& row) {
  if (!batchCompiles(batch.kind, row)) return false;
  if (!batch.compiling) {  // the announcing pass: the rows the batch will compile
    ++batch.compiles.planned;
    return false;
  }
  if (batch.compiles.stopAsked) return false;  // stopped: the rest of the batch is left out
  const MapInDir map{dir, mapPath, row.mapFileName};
  const bool startedAhead =
      !batch.underWay.empty() && batch.underWay.front().record.mapPath == mapPath;
  if (!startedAhead && !stillShown(batch.compiles, map)) return false;
  if (batch.jobs > 1 && !batch.plan.maps.empty()) {
    parallelBatchStep(batch, map);
    return true;
  }
  upgradeBeforeCompiling(batch.compiles, map, batch.upgradeAll);
  runCompiler(batch.compiles, map);
  return true;
}

void compileMapList(Batch& batch, const std::vector<std::string>& mapPaths) {
  beginCompileCommand(batch.compiles, uint32_t(mapPaths.size()));
  batch.upgradeAll = false;
  batch.plan = BatchPlan{};  // no pass's directory: each map's is held as it starts
  if (batch.jobs > 1) batch.plan.maps = mapPaths;
  for (const std::string& mapPath : mapPaths) {
    if (batch.compiles.stopAsked) break;
    const HeldDir dir = holdDirectory(directoryOf(mapPath));
    const MapInDir map{dir, mapPath, lastName(mapPath)};
    if (batch.jobs > 1) {
      parallelBatchStep(batch, map);
    } else {
      upgradeBeforeCompiling(batch.compiles, map, batch.upgradeAll);
      runCompiler(batch.compiles, map);
    }
  }
  endBatch(batch);
  finishCompileCommand(batch.compiles);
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
static void compileWatched(CompileSession& session, Watching& watching, const MapInDir& map,
                           MapText text) {
  const std::string& mapPath = map.path;
  for (;;) {
    runCompiler(session, map);
    finishCompileCommand(session);
    const FileStamp after = targetStampOf(mapPath);
    noteCompiled(watching, mapPath, after, text.hash);
    if (session.stopAsked || !modifiedSince(text.file, after)) return;
    const std::optional<uint64_t> now = contentHashOf(mapPath);
    if (now == text.hash) return;  // touched only, as some compilers do to their map
    text = MapText{after, now};
    beginCompileCommand(session, 1);
  }
}

bool watchStep(Batch& batch, Watching& watching, const HeldDir& dir, const std::string& mapPath,
               const LevelRow& row) {
  if (batch.kind != BatchKind::None || !watching.on) return false;  // no stamp taken unwatched
  if (!watchSeesSave(watching, mapPath, targetStampOf(mapPath)) || !compiledOlder(row)) {
    return false;
  }
  MapText text = mapTextOf(mapPath);
  if (textCompiled(watching, mapPath, text.hash)) return false;
  CompileSession& session = batch.compiles;
  beginCompileCommand(session, 1);
  const MapInDir map{dir, mapPath, row.mapFileName};
  if (!stillShown(session, map)) {
    finishCompileCommand(session);
    return true;
  }
  bool upgradeAll = false;
  upgradeBeforeCompiling(session, map, upgradeAll);
  if (modifiedSince(text.file, targetStampOf(mapPath))) text = mapTextOf(mapPath);  // upgraded
  compileWatched(session, watching, map, text);
  return true;
}

void startBatch(Batch& batch, BatchKind kind) {
  batch.kind = kind;
  batch.compiling = false;
  batch.upgradeAll = false;
  batch.plan = BatchPlan{};
  batch.underWay.clear();
}

void endBatch(Batch& batch) {
  startBatch(batch, BatchKind::None);
}
