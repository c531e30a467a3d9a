#include "app/compile/compile_runner.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>

#include "app/compile/compile_order.h"
#include "app/compile/compile_queue.h"
#include "app/compile/compile_times.h"
#include "app/compile/compiling.h"
#include "app/goal_radius_question.h"
#include "app/progress_clock.h"
#include "mapfile/goal_radius.h"
#include "mapfile/safe_replace.h"
#include "platform/files/path_helpers.h"
#include "platform/process/captured_run.h"
#include "platform/screen/text_screen.h"

using Clock = std::chrono::steady_clock;

static constexpr int keyCheckMs = 50;

enum class MapState { Waiting, Refused, UnderWay, Finished };

// One run of a plan: what became of each map, and the compiles under way in list order.
struct RunnerState {
  const CompilePlan& plan;
  CompileSession& session;
  CompileListener& listener;
  std::vector<size_t> order;
  std::vector<MapState> states{};
  std::vector<std::optional<bool>> asks{};  // whether its map holds an old goal radius, once read
  CompilesUnderWay underWay{};              // running, in list order
  std::deque<size_t> underWayAt{};          // each one's place in the plan
  std::deque<uint64_t> outputSeen{};        // the bytes of output each had when last told
  // Ended and settled, its directory let go, waiting for its row: by place in the plan.
  std::map<size_t, CompileRecord> ended{};
  size_t finished = 0;      // the plan's maps before this one are all finished
  size_t firstWaiting = 0;  // in the start order: every map before it has started or ended
  bool& upgradeAll;         // "All" answered to a question of this batch
};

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
static void upgradeBeforeCompiling(RunnerState& state, const PlannedCompile& map,
                                   const HeldDir& dir) {
  const UpgradeResult result = upgradeGoalRadii(dir, map.mapPath, map.name, state.upgradeAll);
  if (!upgradeFailed(result)) return;
  beep();
  if (state.session.upgradeFailedMap.empty()) {
    state.session.upgradeFailedMap = map.mapPath;
    state.session.upgradeFailedWhy = upgradeFailureText(result);
  }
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
// been finished: the questions come in list order, over the rows drawn before them.
static bool asksQuestion(RunnerState& state, size_t at, const HeldDir& dir) {
  if (!state.plan.askGoalRadius || state.upgradeAll) return false;
  if (!state.asks[at]) state.asks[at] = hasOldGoalRadius(dir, state.plan.maps[at].name);
  return *state.asks[at];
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
  if (asksQuestion(state, at, dir) && state.finished != at) return;
  if (map.dir && !stillShown(state.session, map)) {
    state.states[at] = MapState::Refused;  // its row is not compiled either
    return;
  }
  if (state.plan.askGoalRadius) {
    upgradeBeforeCompiling(state, map, dir);
  } else if (hasOldGoalRadius(dir, map.name)) {
    state.listener.goalRadiusLeft(map);
  }
  state.listener.compileStarting(map);
  putUnderWay(state, at, startCompile(dir, map.mapPath, map.name, state.plan.copyTarget));
}

// Starts maps in the start order while fewer than -j compilers run.
static void startMore(RunnerState& state) {
  size_t& first = state.firstWaiting;
  while (first < state.order.size() && state.states[state.order[first]] != MapState::Waiting)
    ++first;
  for (size_t k = first; k < state.order.size() && !state.session.stopAsked; ++k) {
    if (stillRunning(state.underWay) >= std::max(1u, state.plan.jobs)) return;
    const size_t at = state.order[k];
    if (state.states[at] == MapState::Waiting) startMap(state, at);
  }
}

// The compile's latest line, where it wrote more since it was last told.
static void tellOutputOf(RunnerState& state, size_t i) {
  const CapturedOutput& output = state.underWay[i].record.run.output;
  if (output.totalBytes == state.outputSeen[i]) return;
  state.outputSeen[i] = output.totalBytes;
  state.listener.compileOutput(state.plan.maps[state.underWayAt[i]], latestOutputLine(output));
}

static void tellOutput(RunnerState& state) {
  for (size_t i = 0; i < state.underWay.size(); ++i) tellOutputOf(state, i);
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
    settleCompile(state.underWay[i]);
    state.ended.emplace(state.underWayAt[i], std::move(state.underWay[i].record));
    state.underWay.erase(state.underWay.begin() + ptrdiff_t(i));
    state.underWayAt.erase(state.underWayAt.begin() + ptrdiff_t(i));
    state.outputSeen.erase(state.outputSeen.begin() + ptrdiff_t(i));
  }
}

// The rows from the first unfinished one on, as far as their compiles have ended.
static void finishInOrder(RunnerState& state) {
  while (state.finished < state.states.size()) {
    MapState& mapState = state.states[state.finished];
    if (mapState == MapState::UnderWay) {
      const auto done = state.ended.find(state.finished);
      if (done == state.ended.end()) return;
      state.session.records.push_back(std::move(done->second));
      state.ended.erase(done);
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
  const std::optional<RunKeyAction> action = state.plan.takeStop();
  if (!action) return;
  state.session.stopAsked = true;
  if (*action == RunKeyAction::StopAndLeave) state.session.quitAsked = true;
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
                           state.session.records.size() + state.ended.size(),
                           state.plan.maps.size(), state.plan.jobs});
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
      .order = startOrder(
          plan, plan.jobs > 1 ? readCompileTimes(userCompileTimesDir()) : CompileTimes{}, workDir),
      .upgradeAll = plan.upgradeAll ? *plan.upgradeAll : ownAnswer};
  state.states.assign(plan.maps.size(), MapState::Waiting);
  state.asks.assign(plan.maps.size(), std::nullopt);
  ProgressClock clock;
  size_t awaitedAt = plan.maps.size();
  for (;;) {
    serviceUnderWay(state.underWay);
    settleEnded(state);
    finishInOrder(state);
    if (state.finished == plan.maps.size()) break;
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
