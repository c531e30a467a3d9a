// A compiler that floods its output with 1 GB of messages: run alone with its output sent to
// /dev/null, and run through the capture that bakeUI uses (one pipe, copied on to /dev/null,
// kept bounded). The ratio of the two is the capture's cost; the budget is 1.5. Peak memory
// goes with bench/compare, which measures it in a process of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "bench_inputs.h"
#include "platform/process/captured_run.h"

extern char** environ;

static constexpr long long floodBytes = 1ll << 30;
static const std::string floodMap = benchScratch("capture") + "flood.map";

static std::string standinPath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  std::string dir(self, size_t(length));
  dir.erase(dir.find_last_of('/'));
  return dir.substr(0, dir.find_last_of('/')) + "/standin/bake.exe";
}

static void floodSettings() {
  writeWhole(floodMap, "{\n\"classname\" \"worldspawn\"\n}\n");
  setenv("BAKE_STANDIN_MODE", "flood", 1);
  setenv("BAKE_STANDIN_FLOOD_BYTES", std::to_string(floodBytes).c_str(), 1);
}

static void BM_CompilerFloodAlone(benchmark::State& state) {
  floodSettings();
  const std::string standin = standinPath();
  char* argv[] = {const_cast<char*>(standin.c_str()), const_cast<char*>(floodMap.c_str()),
                  const_cast<char*>("data"), nullptr};
  for (auto _ : state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("the stand-in compiler did not start");
      break;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
  }
  state.SetBytesProcessed(state.iterations() * floodBytes);
}

static void BM_CompilerFloodCaptured(benchmark::State& state) {
  floodSettings();
  const std::string standin = standinPath();
  const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  size_t kept = 0;
  for (auto _ : state) {
    CapturedRun run;
    run.copy.target = devNull;
    startCapturedRun(run, standin, {floodMap, "data"});
    finishCapturedRun(run);
    if (!runSucceeded(run)) state.SkipWithError(("the flood ended: " + runEndText(run)).c_str());
    kept = run.output.head.size() + run.output.tailRing.size();
  }
  close(devNull);
  state.SetBytesProcessed(state.iterations() * floodBytes);
  state.counters["kept_KB"] = double(kept) / 1024;
}

BENCHMARK(BM_CompilerFloodAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CompilerFloodCaptured)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
