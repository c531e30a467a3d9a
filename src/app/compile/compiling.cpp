#include "app/compile/compiling.h"

#include <functional>

#include "app/compile/compile_runner.h"
#include "app/compile/map_compiler.h"
#include "browser/level_sets.h"
#include "browser/screen_layout.h"
#include "browser/tree_maps.h"
#include "mapfile/level_files.h"
#include "platform/files/content_hash.h"
#include "platform/files/file_stamp.h"
#include "platform/files/path_parts.h"
#include "platform/process/captured_run.h"
#include "platform/screen/text_screen.h"

bool noteStop(CompileSession& session, StopRequest asked) {
  if (asked == StopRequest::None) return false;
  session.stopAsked = true;
  if (asked == StopRequest::StopAndLeave) session.quitAsked = true;
  return true;
}

void beginCompileCommand(CompileSession& session, uint32_t planned) {
  session = CompileSession{};
  session.planned = planned;
}

// A compile whose copy the profile's deploy step could not make: the game would play an old one.
static std::string deployFailureLine(const CompileRecords& records) {
  for (const CompileRecord& record : records) {
    if (record.deployFailure.empty()) continue;
    return lineAboutPath("Not deployed: ", record.mapPath, " (" + record.deployFailure + ")",
                         size_t(textColumns));
  }
  return "";
}

void finishCompileCommand(CompileSession& session) {
  session.outcome = commandOutcomeLine(session, size_t(textColumns));
  const bool warningsOnly = !session.outcome.empty() && failedCompiles(session.records) == 0 &&
                            session.upgradeFailedMap.empty();
  session.outcomeColor = warningsOnly ? colorYellow : colorLightRed;
  if (session.outcome.empty() || warningsOnly) {
    const std::string notDeployed = deployFailureLine(session.records);
    if (!notDeployed.empty()) {
      session.outcome = notDeployed;
      session.outcomeColor = colorLightRed;
    }
  }
  if (session.outcome.empty()) session.outcome = session.refused;
}

// What a batch that went well says: how many it compiled and how long it took, or that there
// was nothing to do.
static std::string batchWentWellLine(const CompileSession& session, size_t levelsLooked) {
  const size_t done = session.records.size();
  if (session.stopAsked) {
    return "Stopped: " + std::to_string(done) + " of " + std::to_string(session.planned) +
           " compiled";
  }
  if (done > 0) return std::to_string(done) + " compiled in " + secondsText(session.took);
  if (levelsLooked == 0) return "Nothing to compile: no level is listed";
  return "Nothing to compile: all " + std::to_string(levelsLooked) +
         (levelsLooked == 1 ? " level is up to date" : " levels are up to date");
}

void finishBatchCommand(CompileSession& session, size_t levelsLooked) {
  finishCompileCommand(session);
  if (!session.outcome.empty()) return;
  session.outcome = batchWentWellLine(session, levelsLooked);
  session.outcomeColor = session.stopAsked ? colorYellow : colorGreen;
}

// The compiler is given the map's path, or the held directory where others could redirect the
// path.
StartedCompile startCompile(const HeldDir& dir, const std::string& mapPath,
                            const std::string& mapName, int copyTarget,
                            const std::vector<std::string>& options) {
  StartedCompile started;
  started.record.mapPath = mapPath;
  started.dir = sameDirAgain(dir);
  started.mapName = mapName;
  started.before = fileStampAt(dir, compiledPathOf(mapName));
  started.beforeTarget = targetStampAt(dir, compiledPathOf(mapName));
  started.record.run.copy.target = copyTarget;
  startCompiler(started.record.run, started.dir, mapPath, mapName, options);
  return started;
}

// A plan the window runs: stopped when the app says so, the progress line drawn.
static CompilePlan windowPlan(unsigned jobs, const CompileSteps& steps, StopCheck stop) {
  CompilePlan plan;
  plan.jobs = jobs;
  plan.steps = steps;
  plan.takeStop = stop;
  return plan;
}

static void runOneMap(CompileSession& session, const CompileSteps& steps, PlannedCompile map,
                      StopCheck stop) {
  CompilePlan plan = windowPlan(1, steps, stop);
  plan.maps.push_back(std::move(map));
  WindowProgress listener(session);
  runCompilePlan(plan, session, listener);
}

void runCompiler(CompileSession& session, const std::string& mapPath, const CompileSteps& steps) {
  runOneMap(session, steps, PlannedCompile{mapPath, lastName(mapPath), nullptr, 0}, nullptr);
}

void compileSelected(Batch& batch, const BrowserResult& shown, StopCheck stop) {
  CompileSession& session = batch.compiles;
  beginCompileCommand(session, 1);
  runOneMap(session, batch.steps,
            PlannedCompile{shown.selectedPath, shown.selectedName, &shown.dir, 0}, stop);
  finishCompileCommand(session);
}

bool batchCompiles(BatchKind kind, const LevelRow& row) {
  return kind == BatchKind::All || (kind == BatchKind::Outdated && compiledOlder(row));
}

CompilePlan passBatchPlan(Batch& batch, const HeldDir& dir, const std::string& filterDir,
                          const std::vector<std::string>& listedNames, StopCheck stop) {
  CompilePlan plan = windowPlan(batch.jobs, batch.steps, stop);
  plan.upgradeAll = &batch.upgradeAll;
  for (size_t i = 0; i < listedNames.size(); ++i) {
    const std::string& name = listedNames[i];
    if (batch.kind == BatchKind::None) break;
    // F2 takes every map without a look at its dates.
    if (batch.kind != BatchKind::All && !batchCompiles(batch.kind, datedLevelRow(dir, name))) {
      continue;
    }
    plan.maps.push_back(PlannedCompile{mapPathIn(filterDir, name), name, &dir, uint32_t(i + 1)});
  }
  return plan;
}

// How long one call of F8's plan looks at levels before the batch runs on, and how many maps
// it plans at most.
static constexpr auto planSlice = std::chrono::milliseconds(20);
static constexpr size_t mapsPerSlice = 1024;
static constexpr size_t looksBetweenChecks = 256;

// The next outdated maps of the tree, each by its name in its held directory.
static bool planOutdated(TreeMaps& tree, const std::string& filterDir,
                         std::vector<StreamedCompile>& maps, size_t& looked,
                         const std::function<bool()>& keepGoing) {
  tree.keepGoing = keepGoing;
  const auto until = std::chrono::steady_clock::now() + planSlice;
  TreeMap map;
  for (size_t n = 1; maps.size() < mapsPerSlice; ++n) {
    if (n % looksBetweenChecks == 0 &&
        (!keepGoing() || std::chrono::steady_clock::now() >= until)) {
      return true;
    }
    if (!nextTreeMap(tree, map)) return false;
    ++looked;
    const std::string name(map.name);
    if (!needsCompileIn(*map.in->dir, name)) continue;
    maps.push_back(
        {{mapPathIn(filterDir + map.in->path, name), name, map.in->dir.get(), 0}, map.in->dir});
  }
  return true;
}

size_t compileOutdatedTree(Batch& batch, const HeldDir& top, const std::string& filterDir,
                           const std::string& namePart, MapSelection topMaps, StopCheck stop) {
  beginCompileCommand(batch.compiles, 0);
  batch.compiles.wasBatch = true;
  TreeMaps tree =
      startTreeMaps(std::make_shared<const HeldDir>(sameDirAgain(top)), namePart, topMaps);
  CompilePlan plan = windowPlan(batch.jobs, batch.steps, stop);
  size_t lookedAll = 0;
  plan.more = [&](std::vector<StreamedCompile>& maps, size_t& looked,
                  const std::function<bool()>& keepGoing) {
    const bool more = planOutdated(tree, filterDir, maps, looked, keepGoing);
    lookedAll = looked;
    return more;
  };
  WindowProgress listener(batch.compiles);
  runCompilePlan(plan, batch.compiles, listener);
  return lookedAll;
}

// The text a compile is about to read: the map's file and a hash of its bytes.
struct MapText {
  FileStamp file;
  std::optional<uint64_t> hash;
  bool stopped = false;  // a stop key came while it was read: no hash, and no compile
};

// A stop key (noted in the session) gives up the read between two of its chunks.
static MapText mapTextOf(const std::string& mapPath, StopCheck stop = nullptr,
                         CompileSession* stopsTo = nullptr) {
  MapText text{targetStampOf(mapPath), std::nullopt};
  std::function<bool()> stopRead;
  if (stop != nullptr && stopsTo != nullptr) {
    stopRead = [&] { return text.stopped = noteStop(*stopsTo, stop(StopWhile::Reading)); };
  }
  text.hash = contentHashOf(mapPath, stopRead);
  return text;
}

// The window's listener of a watched compile: the text it reads is taken again just before it
// starts when its goal radius upgrade rewrote the map.
struct WatchedCompile : WindowProgress {
  MapText& text;
  WatchedCompile(const CompileSession& session, MapText& read)
      : WindowProgress(session), text(read) {}
  void compileStarting(const PlannedCompile& map) override {
    if (modifiedSince(text.file, targetStampOf(map.mapPath))) text = mapTextOf(map.mapPath);
  }
};

// Compiles the map under watching. A save made while it ran is noted against the file it read,
// so the next passes see it and compile it once it is whole.
static void compileWatched(Batch& batch, Watching& watching, const PlannedCompile& map,
                           MapText text, StopCheck stop) {
  CompileSession& session = batch.compiles;
  beginCompileCommand(session, 1);
  CompilePlan plan = windowPlan(1, batch.steps, stop);
  plan.maps.push_back(map);
  WatchedCompile listener(session, text);
  runCompilePlan(plan, session, listener);
  finishCompileCommand(session);
  if (!session.refused.empty()) return;  // the directory shown is gone: nothing was compiled
  noteCompiled(watching, map.mapPath, text.file, targetStampOf(map.mapPath), text.hash);
}

bool watchStep(Batch& batch, Watching& watching, const HeldDir& dir, const std::string& mapPath,
               const std::string& mapName, StopCheck stop) {
  if (batch.kind != BatchKind::None || !watching.on) return false;  // no stamp taken unwatched
  if (!watchSeesSave(watching, mapPath, targetStampOf(mapPath)) ||
      !(compiledOlder(datedLevelRow(dir, mapName)) || savedDuringCompile(watching, mapPath))) {
    return false;
  }
  const MapText text = mapTextOf(mapPath, stop, &batch.compiles);
  if (text.stopped || textCompiled(watching, mapPath, text.hash)) return false;
  compileWatched(batch, watching, PlannedCompile{mapPath, mapName, &dir, 0}, text, stop);
  return true;
}
