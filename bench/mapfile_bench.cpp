// Map file throughput: counting an attribute in a 256 MB map of realistic lines and in a
// 256 MB map of one line, and the goal radius rewrite of the realistic map (with its fsyncs).
// The inputs are generated once per run under /tmp/bakeui-mapfile-bench/ and removed at exit;
// run with BAKEUI_BENCH_KEEP=1 to keep them and compare with the usual tools on the same files:
//   time grep -c '^"radius"' /tmp/bakeui-mapfile-bench/realistic.map
//   time grep -c '^"radius"' /tmp/bakeui-mapfile-bench/one-line.map
//   time sed 's/^"radius" "0.125"$/"radius" "0.1375"/' /tmp/bakeui-mapfile-bench/realistic.map
//     > /tmp/bakeui-mapfile-bench/sed.out   (one command line)
// (run each twice, so that the file is in the page cache as it is for the benchmark).
// bench/compare runs these side by side with the usual tools and prints the ratios.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_inputs.h"
#include "mapfile/attribute_counter.h"
#include "mapfile/goal_radius.h"

static const std::string benchDir = "/tmp/bakeui-mapfile-bench/";

static void removeInputs() {
  if (std::getenv("BAKEUI_BENCH_KEEP") == nullptr) std::filesystem::remove_all(benchDir);
}

static const std::string& realisticPath() {
  static const std::string path = [] {
    std::filesystem::create_directories(benchDir);
    std::atexit(removeInputs);
    writeWhole(benchDir + "realistic.map", realisticMapText(bigMapSize));
    return benchDir + "realistic.map";
  }();
  return path;
}

static const std::string& oneLinePath() {
  static const std::string path = [] {
    std::filesystem::create_directories(benchDir);
    std::atexit(removeInputs);
    writeWhole(benchDir + "one-line.map", oneLineMapText(bigMapSize));
    return benchDir + "one-line.map";
  }();
  return path;
}

static void countIn(benchmark::State& state, const std::string& path) {
  uint32_t count = 0;
  for (auto _ : state) {
    count = countAttribute(path, "radius");
    benchmark::DoNotOptimize(count);
  }
  state.counters["count"] = count;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

static void BM_CountRealisticMap(benchmark::State& state) {
  countIn(state, realisticPath());
}
BENCHMARK(BM_CountRealisticMap)->Unit(benchmark::kMillisecond);

static void BM_CountOneLineMap(benchmark::State& state) {
  countIn(state, oneLinePath());
}
BENCHMARK(BM_CountOneLineMap)->Unit(benchmark::kMillisecond);

// Each pass upgrades a fresh hard link of the input, so the input itself is never rewritten.
static void BM_UpgradeRealisticMap(benchmark::State& state) {
  const std::string& input = realisticPath();
  const std::string map = benchDir + "upgrade.map";
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(map.c_str());
    std::remove((map + ".bak").c_str());
    if (link(input.c_str(), map.c_str()) != 0) state.SkipWithError("cannot link the input");
    state.ResumeTiming();
    rewriteGoalRadii(map);
  }
  std::remove(map.c_str());
  std::remove((map + ".bak").c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigMapSize));
}
BENCHMARK(BM_UpgradeRealisticMap)->Unit(benchmark::kMillisecond);
