#include "app/compile/compile_runner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>

#include "app/compile/compile_order.h"
#include "app/compile/compile_queue.h"
#include "app/compile/compiling.h"
#include "app/goal_radius_question.h"
#include "app/progress_clock.h"
#include "mapfile/deploy_copy.h"
#include "mapfile/goal_radius.h"
#include "mapfile/level_files.h"
#include "mapfile/safe_replace.h"
#include "platform/files/path_parts.h"
#include "platform/process/captured_run.h"
#include "platform/screen/text_screen.h"

using Clock = std::chrono::steady_clock;

static constexpr int keyCheckMs = 50;
// Each compile that waits for its row keeps its directory open: a slow first row must not let
// the rest of a long batch run ahead into the limit of open files.
static constexpr size_t maxUnderWay = 256;

enum class MapState { Waiting, Refused, UnderWay, Finished };

// One run of a plan: what became of each map, and the compiles under way in list order.
struct RunnerState {
  const CompilePlan& plan;
  CompileSession& session;
  CompileListener& listener;
  std::vector<size_t> order;
  std::vector<MapState> states{};
  std::vector<std::optional<bool>> asks{};  // whether its map holds an old goal radius, once read
  CompilesUnderWay underWay{};              // in list order, as the rows are finished
  std::deque<size_t> underWayAt{};          // each one's place in the plan
  std::deque<uint64_t> outputSeen{};        // the bytes of output each had when last told
  size_t finished = 0;                      // the plan's maps before this one are all finished
  size_t firstWaiting = 0;  // in the start order: every map before it has started or ended
  bool& upgradeAll;         // "All" answered to a question of this batch
};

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
  if (!state.asks[at]) {
    state.asks[at] = hasOldGoalRadiusUnlessStopped(dir, state.plan.maps[at].name, readStop(state));
  }
  return state.asks[at];
}

static void putUnderWay(RunnerState& state, size_t at, StartedCompile started) {
  const auto place = std::upper_bound(state.underWayAt.begin(), state.underWayAt.end(), at);
  const auto offset = place - state.underWayAt.begin();
  state.underWayAt.insert(place, at);
  state.outputSeen.insert(state.outputSeen.begin() + offset, 0);
  state.underWay.insert(state.underWay.begin() + offset, std::move(started));
  state.states[at] = MapState::UnderWay;
  state.listener.compileStarted(state.plan.maps[at], state.underWay[size_t(offset)].record);
}

// Checks, asks and starts the map, unless its question must wait for its row.
static void startMap(RunnerState& state, size_t at) {
  const PlannedCompile& map = state.plan.maps[at];
  const HeldDir own = map.dir ? HeldDir{} : holdDirectory(directoryOf(map.mapPath));
  const HeldDir& dir = map.dir ? *map.dir : own;
  const std::optional<bool> asks = asksQuestion(state, at, dir);
  if (!asks) {
    stopBeforeCompiling(state, map);
    state.states[at] = MapState::Refused;
    return;
  }
  if (*asks && state.finished != at) return;
  if (map.dir && !stillShown(state.session, map)) {
    state.states[at] = MapState::Refused;  // its row is not compiled either
    return;
  }
  if (state.plan.askGoalRadius) {
    if (!upgradeBeforeCompiling(state, map, dir)) {
      state.states[at] = MapState::Refused;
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
  size_t& first = state.firstWaiting;
  while (first < state.order.size() && state.states[state.order[first]] != MapState::Waiting)
    ++first;
  for (size_t k = first; k < state.order.size() && !state.session.stopAsked; ++k) {
    if (stillRunning(state.underWay) >= std::max(1u, state.plan.jobs)) return;
    if (state.underWay.size() >= maxUnderWay) return;
    const size_t at = state.order[k];
    if (state.states[at] == MapState::Waiting) startMap(state, at);
  }
}

// Each compile's latest line, where it wrote more since it was last told.
static void tellOutput(RunnerState& state) {
  for (size_t i = 0; i < state.underWay.size(); ++i) {
    const CapturedOutput& output = state.underWay[i].record.run.output;
    if (output.totalBytes == state.outputSeen[i]) continue;
    state.outputSeen[i] = output.totalBytes;
    state.listener.compileOutput(state.plan.maps[state.underWayAt[i]], latestOutputLine(output));
  }
}

// A compile that succeeded is copied on where the profile deploys, before anyone is told.
static CompileRecord settleAndDeploy(RunnerState& state) {
  StartedCompile& oldest = state.underWay.front();
  settleCompile(oldest);
  const std::string& deployDir = state.plan.steps.deployDir;
  if (!deployDir.empty() && !compileFailed(oldest.record)) {
    DeployResult deployed = deployCopy(oldest.dir, compiledPathOf(oldest.mapName), deployDir);
    oldest.record.deployFailure = deployed.failure;
    if (deployed.failure.empty()) oldest.record.deployedTo = std::move(deployed.path);
  }
  return takeOldest(state.underWay);
}

// The rows from the first unfinished one on, as far as their compiles have ended.
static void finishInOrder(RunnerState& state) {
  while (state.finished < state.states.size()) {
    MapState& mapState = state.states[state.finished];
    if (mapState == MapState::UnderWay) {
      if (!oldestEnded(state.underWay)) return;
      tellOutput(state);  // what it wrote last, before its end
      state.session.records.push_back(settleAndDeploy(state));
      state.underWayAt.pop_front();
      state.outputSeen.pop_front();
      mapState = MapState::Finished;
      state.listener.compileEnded(state.plan.maps[state.finished], state.session.records.back());
    } else if (mapState == MapState::Waiting) {
      if (!state.session.stopAsked) return;
      mapState = MapState::Finished;  // stopped: the rest of the batch is left out
    }
    ++state.finished;
  }
}

// Ctrl+C stops the compiles under way, the close button too; every other key waits its turn.
static void takeStopKey(RunnerState& state) {
  if (state.plan.takeStop == nullptr) return;
  if (!noteStop(state.session, state.plan.takeStop(StopWhile::Running))) return;
  stopUnderWay(state.underWay);
}

// The progress of the compile of the first unfinished row; its clock starts with that compile.
static void tellProgress(RunnerState& state, ProgressClock& clock, size_t& awaitedAt) {
  if (state.underWay.empty()) return;
  const StartedCompile& awaited = state.underWay.front();
  if (awaitedAt != state.underWayAt.front()) {
    awaitedAt = state.underWayAt.front();
    clock = startProgressClock(awaited.record.run.started);
  }
  if (!progressDue(clock)) return;
  state.listener.progress({awaited.record, stillRunning(state.underWay),
                           state.session.records.size(), state.plan.maps.size(), state.plan.jobs});
}

void runCompilePlan(const CompilePlan& plan, CompileSession& session, CompileListener& listener) {
  const Clock::time_point began = Clock::now();
  bool ownAnswer = false;
  RunnerState state{.plan = plan,
                    .session = session,
                    .listener = listener,
                    .order = startOrder(plan),
                    .upgradeAll = plan.upgradeAll ? *plan.upgradeAll : ownAnswer};
  state.states.assign(plan.maps.size(), MapState::Waiting);
  state.asks.assign(plan.maps.size(), std::nullopt);
  ProgressClock clock;
  size_t awaitedAt = plan.maps.size();
  for (;;) {
    serviceUnderWay(state.underWay);
    finishInOrder(state);
    if (state.finished == plan.maps.size()) break;
    startMore(state);
    takeStopKey(state);
    tellOutput(state);
    tellProgress(state, clock, awaitedAt);
    waitForUnderWay(state.underWay, keyCheckMs);
  }
  session.took = Clock::now() - began;
  listener.batchDone(session);
}
