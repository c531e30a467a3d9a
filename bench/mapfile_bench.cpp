// Map file throughput: counting an attribute in a 256 MB map of realistic lines and in a
// 256 MB map of one line, and the goal radius rewrite of the realistic map (with its fsyncs).
// The inputs are generated once per run under /tmp/bakeui-mapfile-bench/ and removed at exit;
// run with BAKEUI_BENCH_KEEP=1 to keep them and compare with the usual tools on the same files:
//   time grep -c '^"radius"' /tmp/bakeui-mapfile-bench/realistic.map
//   time grep -c '^"radius"' /tmp/bakeui-mapfile-bench/one-line.map
//   time sed 's/^"radius" "0.125"$/"radius" "0.1375"/' /tmp/bakeui-mapfile-bench/realistic.map
//     > /tmp/bakeui-mapfile-bench/sed.out   (one command line)
// (run each twice, so that the file is in the page cache as it is for the benchmark).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/app_state.h"
#include "mapfile/attribute_counter.h"
#include "mapfile/goal_radius.h"

static const std::string benchDir = "/tmp/bakeui-mapfile-bench/";
static constexpr size_t mapSize = 256u << 20;

static void removeInputs() {
  if (std::getenv("BAKEUI_BENCH_KEEP") == nullptr) std::filesystem::remove_all(benchDir);
}

static void writeWhole(const std::string& path, const std::string& content) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(content.data(), 1, content.size(), file) != content.size()) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  std::fclose(file);
}

// Entities with brushes of six planes each, a few of them holes with goal radii.
static std::string realisticMap() {
  std::mt19937 random(1);
  std::string text;
  text.reserve(mapSize + 4096);
  auto number = [&] { return std::to_string(int(random() % 4096) - 2048); };
  while (text.size() < mapSize) {
    text += "{\n\"classname\" \"func_wall\"\n";
    if (random() % 4 == 0) text += random() % 2 ? "\"radius\" \"0.125\"\n" : "\"radius\" \"0.2\"\n";
    text += "\"origin\" \"" + number() + " " + number() + " " + number() + "\"\n";
    for (int brush = 0; brush < 4; ++brush) {
      text += "{\n";
      for (int plane = 0; plane < 6; ++plane) {
        text += "( " + number() + " " + number() + " 0 ) ( " + number() + " 0 " + number() +
                " ) ( 0 " + number() + " " + number() + " ) mtrl/turf 0 0 0 1 1\n";
      }
      text += "}\n";
    }
    text += "}\n";
  }
  return text;
}

static const std::string& realisticPath() {
  static const std::string path = [] {
    std::filesystem::create_directories(benchDir);
    std::atexit(removeInputs);
    writeWhole(benchDir + "realistic.map", realisticMap());
    return benchDir + "realistic.map";
  }();
  return path;
}

static const std::string& oneLinePath() {
  static const std::string path = [] {
    std::filesystem::create_directories(benchDir);
    std::atexit(removeInputs);
    std::string text = "\"radius\" \"";
    text += std::string(mapSize, '7');
    text += "\"\n";
    writeWhole(benchDir + "one-line.map", text);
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
  app.upgradeAll = true;
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(map.c_str());
    std::remove((map + ".bak").c_str());
    if (link(input.c_str(), map.c_str()) != 0) state.SkipWithError("cannot link the input");
    state.ResumeTiming();
    upgradeGoalRadii(map);
  }
  std::remove(map.c_str());
  std::remove((map + ".bak").c_str());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(mapSize));
}
BENCHMARK(BM_UpgradeRealisticMap)->Unit(benchmark::kMillisecond);
