#include "app/compile/compile_runner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>

#include "app/compile/compile_order.h"
#include "app/compile/compile_queue.h"
#include "app/compile/compile_times.h"
#include "app/compile/compiling.h"
#include "app/goal_radius_question.h"
#include "app/progress_clock.h"
#include "mapfile/deploy_copy.h"
#include "mapfile/goal_radius.h"
#include "mapfile/level_files.h"
#include "mapfile/safe_replace.h"
#include "platform/files/path_helpers.h"
#include "platform/files/path_parts.h"
#include "platform/process/captured_run.h"
#include "platform/screen/text_screen.h"

using Clock = std::chrono::steady_clock;

static constexpr int keyCheckMs = 50;

enum class MapState { Waiting, Refused, UnderWay };

// One run of a plan: what became of each map not finished yet, and the compiles under way in
// list order. Places count the plan's maps in list order, from 0.
struct RunnerState {
  const CompilePlan& plan;
  CompileSession& session;
  CompileListener& listener;
  const CompileTimes times;
  const std::string workDir;
  std::deque<StreamedCompile> streamed{};  // a plan made as it goes: its maps from base on
  std::deque<MapState> states{};           // from base on
  std::deque<std::optional<bool>> asks{};  // whether its map holds an old goal radius, once read
  size_t base = 0;                         // the first place not finished yet
  size_t planned = 0;                      // places planned so far
  bool planComplete = false;
  size_t looked = 0;                  // levels the plan looked at, as it tells
  std::deque<size_t> order{};         // places not known to have started, in start order
  CompilesUnderWay underWay{};        // running, in list order
  std::deque<size_t> underWayAt{};    // each one's place in the plan
  std::deque<uint64_t> outputSeen{};  // the bytes of output each had when last told
  // Ended and settled, its directory let go, waiting for its row: by place in the plan.
  std::map<size_t, CompileRecord> ended{};
  bool& upgradeAll;  // "All" answered to a question of this batch
};

static const PlannedCompile& mapAt(const RunnerState& state, size_t at) {
  return state.plan.more ? state.streamed[at - state.base].map : state.plan.maps[at];
}

static MapState& stateAt(RunnerState& state, size_t at) {
  return state.states[at - state.base];
}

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

// A stop key while the map was read for its goal radius: it is not compiled, nor is the rest.
static void stopBeforeCompiling(RunnerState& state, const PlannedCompile& map) {
  if (state.session.refused.empty())
    state.session.refused = "Not compiled: " + map.mapPath + " (stopped)";
  stopUnderWay(state.underWay);
}

// Between two reads of a long map the stop keys are looked at, where the batch has any.
static std::function<bool()> readStop(RunnerState& state) {
  if (!state.plan.takeStop) return nullptr;
  return [&state] { return noteStop(state.session, state.plan.takeStop(StopWhile::Reading)); };
}

// An old goal line that could not be upgraded is never passed over in silence. False when a stop
// came while the map was read.
static bool upgradeBeforeCompiling(RunnerState& state, const PlannedCompile& map,
                                   const HeldDir& dir) {
  const UpgradeResult result =
      upgradeGoalRadii(dir, map.mapPath, map.name, state.upgradeAll, readStop(state));
  if (result == UpgradeResult::Stopped) {
    stopBeforeCompiling(state, map);
    return false;
  }
  if (!upgradeFailed(result)) return true;
  beep();
  if (state.session.upgradeFailedMap.empty()) {
    state.session.upgradeFailedMap = map.mapPath;
    state.session.upgradeFailedWhy = upgradeFailureText(result);
  }
  return true;
}

// The compiler is given a path: it must still lead to the directory the page showed, or the
// command would act on another one.
static bool stillShown(CompileSession& session, const PlannedCompile& map) {
  const std::string dirPath = map.mapPath.substr(0, map.mapPath.size() - map.name.size());
  if (sameDirectory(holdDirectory(dirPath), *map.dir)) return true;
  beep();
  if (session.refused.empty()) {
    session.refused = "Not compiled: " + (dirPath.empty() ? "." : dirPath) +
                      " no longer leads to the directory shown";
  }
  return false;
}

// A map that would ask its question is started only at its row, once every map before it has
// been finished: the questions come in list order, over the rows drawn before them. None when a
// stop came while the map was read.
static std::optional<bool> asksQuestion(RunnerState& state, size_t at, const HeldDir& dir) {
  if (!state.plan.askGoalRadius || state.upgradeAll) return false;
  std::optional<bool>& asks = state.asks[at - state.base];
  if (!asks) asks = hasOldGoalRadiusUnlessStopped(dir, mapAt(state, at).name, readStop(state));
  return asks;
}

static void putUnderWay(RunnerState& state, size_t at, StartedCompile started) {
  const auto place = std::upper_bound(state.underWayAt.begin(), state.underWayAt.end(), at);
  const auto offset = place - state.underWayAt.begin();
  state.underWayAt.insert(place, at);
  state.outputSeen.insert(state.outputSeen.begin() + offset, 0);
  state.underWay.insert(state.underWay.begin() + offset, std::move(started));
  stateAt(state, at) = MapState::UnderWay;
  state.listener.compileStarted(mapAt(state, at), state.underWay[size_t(offset)].record);
}

// Checks, asks and starts the map, unless its question must wait for its row.
static void startMap(RunnerState& state, size_t at) {
  const PlannedCompile& map = mapAt(state, at);
  const HeldDir own = map.dir ? HeldDir{} : holdDirectory(directoryOf(map.mapPath));
  const HeldDir& dir = map.dir ? *map.dir : own;
  const std::optional<bool> asks = asksQuestion(state, at, dir);
  if (!asks) {
    stopBeforeCompiling(state, map);
    stateAt(state, at) = MapState::Refused;
    return;
  }
  if (*asks && state.base != at) return;
  if (map.dir && !stillShown(state.session, map)) {
    stateAt(state, at) = MapState::Refused;  // its row is not compiled either
    return;
  }
  if (state.plan.askGoalRadius) {
    if (!upgradeBeforeCompiling(state, map, dir)) {
      stateAt(state, at) = MapState::Refused;
      return;
    }
  } else if (hasOldGoalRadius(dir, map.name)) {
    if (state.plan.upgradeUnasked) {
      state.listener.goalRadiusUpgraded(map, rewriteGoalRadii(dir, map.name));
    } else {
      state.listener.goalRadiusLeft(map);
    }
  }
  state.listener.compileStarting(map);
  putUnderWay(
      state, at,
      startCompile(dir, map.mapPath, map.name, state.plan.copyTarget, state.plan.steps.options));
}

// Starts maps in the start order while fewer than -j compilers run.
static void startMore(RunnerState& state) {
  std::deque<size_t>& order = state.order;
  while (!order.empty() &&
         (order.front() < state.base || stateAt(state, order.front()) != MapState::Waiting)) {
    order.pop_front();
  }
  for (size_t k = 0; k < order.size() && !state.session.stopAsked; ++k) {
    if (stillRunning(state.underWay) >= std::max(1u, state.plan.jobs)) return;
    const size_t at = order[k];
    if (stateAt(state, at) == MapState::Waiting) startMap(state, at);
  }
}

// The compile's latest line, where it wrote more since it was last told.
static void tellOutputOf(RunnerState& state, size_t i) {
  const CapturedOutput& output = state.underWay[i].record.run.output;
  if (output.totalBytes == state.outputSeen[i]) return;
  state.outputSeen[i] = output.totalBytes;
  state.listener.compileOutput(mapAt(state, state.underWayAt[i]), latestOutputLine(output));
}

static void tellOutput(RunnerState& state) {
  for (size_t i = 0; i < state.underWay.size(); ++i) tellOutputOf(state, i);
}

// A compile that succeeded is copied on where the profile deploys, before anyone is told.
static void settleAndDeploy(RunnerState& state, StartedCompile& ended) {
  settleCompile(ended);
  const std::string& deployDir = state.plan.steps.deployDir;
  if (deployDir.empty() || compileFailed(ended.record)) return;
  DeployResult deployed = deployCopy(ended.dir, compiledPathOf(ended.mapName), deployDir);
  ended.record.deployFailure = deployed.failure;
  if (deployed.failure.empty()) ended.record.deployedTo = std::move(deployed.path);
}

// A compile that has ended is settled at once and lets its directory go: however long the
// first row takes, those after it only wait with their records.
static void settleEnded(RunnerState& state) {
  for (size_t i = 0; i < state.underWay.size();) {
    if (!state.underWay[i].ended) {
      ++i;
      continue;
    }
    tellOutputOf(state, i);  // what it wrote last, before its end
    settleAndDeploy(state, state.underWay[i]);
    state.ended.emplace(state.underWayAt[i], std::move(state.underWay[i].record));
    state.underWay.erase(state.underWay.begin() + ptrdiff_t(i));
    state.underWayAt.erase(state.underWayAt.begin() + ptrdiff_t(i));
    state.outputSeen.erase(state.outputSeen.begin() + ptrdiff_t(i));
  }
}

// The first unfinished place is finished: what is kept of it goes.
static void dropFinished(RunnerState& state) {
  state.states.pop_front();
  state.asks.pop_front();
  if (state.plan.more) state.streamed.pop_front();
  ++state.base;
}

// The rows from the first unfinished one on, as far as their compiles have ended.
static void finishInOrder(RunnerState& state) {
  while (state.base < state.planned) {
    const MapState mapState = state.states.front();
    if (mapState == MapState::UnderWay) {
      const auto done = state.ended.find(state.base);
      if (done == state.ended.end()) return;
      state.session.records.push_back(std::move(done->second));
      state.ended.erase(done);
      state.listener.compileEnded(mapAt(state, state.base), state.session.records.back());
    } else if (mapState == MapState::Waiting && !state.session.stopAsked) {
      return;  // stopped: the rest of the batch is left out
    }
    dropFinished(state);
  }
}

// Ctrl+C stops the compiles under way, the close button too; every other key waits its turn.
static void takeStopKey(RunnerState& state) {
  if (state.plan.takeStop == nullptr) return;
  if (!noteStop(state.session, state.plan.takeStop(StopWhile::Running))) return;
  stopUnderWay(state.underWay);
}

// The progress of the compile of the first unfinished row; its clock starts with that compile,
// or, where the plan is made as it goes (no rows to show meanwhile), with the first one.
static void tellProgress(RunnerState& state, ProgressClock& clock, size_t& awaitedAt) {
  if (state.underWay.empty()) return;
  const StartedCompile& awaited = state.underWay.front();
  if (awaitedAt != state.underWayAt.front() && (!state.plan.more || awaitedAt == SIZE_MAX)) {
    clock = startProgressClock(awaited.record.run.started);
  }
  awaitedAt = state.underWayAt.front();
  if (!progressDue(clock)) return;
  state.listener.progress({awaited.record, stillRunning(state.underWay),
                           state.session.records.size() + state.ended.size(), state.planned,
                           state.plan.jobs});
}

// Enough maps wait to be started for the start order to choose among, and for -j of them.
static constexpr size_t plannedAhead = 2048;

// Puts the next maps planned into the start order.
static void orderPlaces(RunnerState& state, const std::vector<const PlannedCompile*>& maps) {
  const size_t from = state.planned;
  for (const size_t i : startOrder(maps, state.plan.jobs, state.times, state.workDir)) {
    state.order.push_back(from + i);
  }
  state.states.insert(state.states.end(), maps.size(), MapState::Waiting);
  state.asks.insert(state.asks.end(), maps.size(), std::nullopt);
  state.planned += maps.size();
}

// A plan made as it goes plans its next maps while few wait to be started; Ctrl+C ends that
// as it ends the batch. The start order is chosen among each call's maps.
static void planMore(RunnerState& state, ProgressClock& clock) {
  if (state.session.stopAsked) state.planComplete = true;
  if (state.planComplete || state.order.size() >= plannedAhead) return;
  std::vector<StreamedCompile> maps;
  const auto keepGoing = [&] {
    takeStopKey(state);
    if (state.underWay.empty() && progressDue(clock)) {
      state.listener.planning(state.looked, state.planned + maps.size());
    }
    return !state.session.stopAsked;
  };
  state.planComplete = !state.plan.more(maps, state.looked, keepGoing) || state.session.stopAsked;
  std::vector<const PlannedCompile*> planned;
  for (const StreamedCompile& map : maps) planned.push_back(&map.map);
  orderPlaces(state, planned);
  state.streamed.insert(state.streamed.end(), std::make_move_iterator(maps.begin()),
                        std::make_move_iterator(maps.end()));
  state.session.planned = uint32_t(state.planned);
}

// What this run's compiles took, for the next batch's order; a stopped one or one that never
// started tells nothing of its level.
static void rememberTimes(const CompileRecords& records, size_t from, const std::string& workDir) {
  std::vector<LevelTime> times;
  for (size_t i = from; i < records.size(); ++i) {
    const CapturedRun& run = records[i].run;
    if (run.end != RunEnd::Exited && run.end != RunEnd::Signalled) continue;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(run.duration).count();
    times.push_back({compileTimeKey(records[i].mapPath, workDir), uint32_t(std::max<long>(ms, 0))});
  }
  rememberCompileTimes(userCompileTimesDir(), times);
}

void runCompilePlan(const CompilePlan& plan, CompileSession& session, CompileListener& listener) {
  const Clock::time_point began = Clock::now();
  const std::string workDir = workingDirectory();
  const size_t recordsBefore = session.records.size();
  bool ownAnswer = false;
  RunnerState state{
      .plan = plan,
      .session = session,
      .listener = listener,
      .times = plan.jobs > 1 ? readCompileTimes(userCompileTimesDir()) : CompileTimes{},
      .workDir = workDir,
      .upgradeAll = plan.upgradeAll ? *plan.upgradeAll : ownAnswer};
  state.planComplete = !plan.more;
  std::vector<const PlannedCompile*> maps;
  for (const PlannedCompile& map : plan.maps) maps.push_back(&map);
  orderPlaces(state, maps);
  ProgressClock clock, planClock = startProgressClock(began);
  size_t awaitedAt = SIZE_MAX;
  for (;;) {
    serviceUnderWay(state.underWay);
    settleEnded(state);
    finishInOrder(state);
    if (state.planComplete && state.base == state.planned) break;
    planMore(state, planClock);
    startMore(state);
    takeStopKey(state);
    tellOutput(state);
    tellProgress(state, clock, awaitedAt);
    waitForUnderWay(state.underWay, keyCheckMs);
  }
  session.took = Clock::now() - began;
  rememberTimes(session.records, recordsBefore, workDir);
  listener.batchDone(session);
}
