// Map file throughput: counting an attribute in a 256 MB map of realistic lines and in a
// 256 MB map of one line, and the goal radius rewrite of the realistic map (with its fsyncs).
// The inputs are generated once per run under $BENCH_TMP/mapfile/ and removed at exit; run
// with BAKEUI_BENCH_KEEP=1 BENCH_TMP=/tmp/b to keep them and compare with the usual tools on
// the same files:
//   time grep -c '^"radius"' /tmp/b/mapfile/realistic.map
//   time grep -c '^"radius"' /tmp/b/mapfile/one-line.map
//   time sed 's/^"radius" "0.125"$/"radius" "0.1375"/' /tmp/b/mapfile/realistic.map
//     > /tmp/b/mapfile/sed.out   (one command line)
// (run each twice, so that the file is in the page cache as it is for the benchmark).
// bench/compare runs these side by side with the usual tools and prints the ratios.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "mapfile/attribute_count.h"
#include "mapfile/goal_radius.h"
#include "mapfile/text_file.h"

static const std::string benchDir = benchScratch("mapfile");

// One map counted alone, as a row of the count screen is.
static uint32_t countAttribute(const std::string& path, const std::string& attribute) {
  return countAttributeInMaps(AT_FDCWD, {path}, attribute, [] { return false; })[0].value_or(0);
}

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

// Timed by the clock on the wall: the count reads on a thread of its own.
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
BENCHMARK(BM_CountRealisticMap)->UseRealTime()->Unit(benchmark::kMillisecond);

static void BM_CountOneLineMap(benchmark::State& state) {
  countIn(state, oneLinePath());
}
BENCHMARK(BM_CountOneLineMap)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floor a count is held to: read() of the same file into the counter's own buffer, and
// nothing done with the bytes.
static void readIntoTextFileBuffer(const std::string& path) {
  TextFile map = openInput(path);
  while (::read(map.fd, map.buffer.data(), map.buffer.size()) > 0) {
  }
  closeFile(map);
}

// The least a pass over the bytes adds to that: the same reads, and one load of every 64-byte
// line they brought in, which any count must make.
static void readAndTouchEveryLine(const std::string& path) {
  TextFile map = openInput(path);
  unsigned sum = 0;
  for (ssize_t got; (got = ::read(map.fd, map.buffer.data(), map.buffer.size())) > 0;) {
    for (ssize_t at = 0; at < got; at += 64) sum += static_cast<unsigned char>(map.buffer[at]);
  }
  benchmark::DoNotOptimize(sum);
  closeFile(map);
}

static double millisecondsOf(void (*work)(const std::string&), const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  work(path);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

static void countOnce(const std::string& path) {
  benchmark::DoNotOptimize(countAttribute(path, "radius"));
}

static double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A count, the read floor and the reads with one load per line alternate, so that all see the
// same load; the ratio of the count's and the floor's medians is the figure (budget: at most
// 1.2), touch_ratio what a single pass over the bytes cannot go below.
static void countAgainstReadFloor(benchmark::State& state, const std::string& path) {
  std::vector<double> floor, touch, count;
  for (auto _ : state) {
    floor.push_back(millisecondsOf(readIntoTextFileBuffer, path));
    touch.push_back(millisecondsOf(readAndTouchEveryLine, path));
    count.push_back(millisecondsOf(countOnce, path));
  }
  state.counters["floor_ms"] = median(floor);
  state.counters["touch_ms"] = median(touch);
  state.counters["count_ms"] = median(count);
  state.counters["ratio"] = median(count) / median(floor);
  state.counters["touch_ratio"] = median(touch) / median(floor);
}

static void BM_CountRealisticAgainstReadFloor(benchmark::State& state) {
  countAgainstReadFloor(state, realisticPath());
}
BENCHMARK(BM_CountRealisticAgainstReadFloor)->Iterations(21)->Unit(benchmark::kMillisecond);

static void BM_CountOneLineAgainstReadFloor(benchmark::State& state) {
  countAgainstReadFloor(state, oneLinePath());
}
BENCHMARK(BM_CountOneLineAgainstReadFloor)->Iterations(21)->Unit(benchmark::kMillisecond);

// F4 over a page of big maps: 25 maps of 16 MB counted one by one (readers 1) and side by side
// on the cores (readers 0).
static const std::vector<std::string>& pageOfBigMaps() {
  static const std::vector<std::string> paths = [] {
    std::filesystem::create_directories(benchDir);
    std::atexit(removeInputs);
    const std::string text = realisticMapText(16u << 20);
    std::vector<std::string> made;
    for (int i = 0; i < 25; ++i) {
      made.push_back(benchDir + "page" + std::to_string(i) + ".map");
      writeWhole(made.back(), text);
    }
    return made;
  }();
  return paths;
}

static void BM_CountPageOfMaps(benchmark::State& state) {
  const std::vector<std::string>& paths = pageOfBigMaps();
  for (auto _ : state) {
    benchmark::DoNotOptimize(countAttributeInMaps(
        AT_FDCWD, paths, "radius", [] { return false; }, unsigned(state.range(0))));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 25 * (16 << 20));
}
BENCHMARK(BM_CountPageOfMaps)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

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
