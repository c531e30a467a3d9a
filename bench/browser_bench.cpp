// One browser pass as the command loop runs it (list, at most 25 rows with their dates, draw,
// copy) over directories of 100, 1,000, 10,000 and 100,000 maps, without an attribute and with
// one whose cache files are fresh; and the listing alone, so that what the pass adds shows.
// The directories are generated once per run under $BENCH_TMP/browser/ and removed at exit
// (BAKEUI_BENCH_KEEP=1 keeps them).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "browser/level_scan.h"
#include "browser/screen_layout.h"
#include "platform/screen/text_screen.h"
#include "testing/fresh_listing.h"
#include "testing/window_headless.h"

static const std::string benchDir = benchScratch("browser");

// Keeps no copy of presented pages: a long run would otherwise hold thousands of them.
struct CountingWindow : HeadlessWindow {
  long presents = 0;
  void present() override { ++presents; }
};

static void openScreenOn(CountingWindow& window) {
  useWindowBackend(&window);
  openScreen(false);
  setPages(1, 0);
}

static void removeInputs() {
  if (std::getenv("BAKEUI_BENCH_KEEP") == nullptr) std::filesystem::remove_all(benchDir);
}

// BAKEUI_BENCH_LEVELS=DIR takes DIR/levelsN (made by bakeui_probe make-levels, as
// bench/compare does) instead of making them; it also adds the runs at 1,000,000 maps.
static const char* givenLevels() {
  return std::getenv("BAKEUI_BENCH_LEVELS");
}

static const std::string& levelDir(int maps) {
  static std::map<int, std::string> made;
  auto found = made.find(maps);
  if (found != made.end()) return found->second;
  if (givenLevels() != nullptr) {
    return made[maps] = std::string(givenLevels()) + "/levels" + std::to_string(maps);
  }
  if (made.empty()) std::atexit(removeInputs);
  const std::string dir = benchDir + std::to_string(maps);
  std::filesystem::remove_all(dir);
  makeLevelDir(dir, maps);
  return made[maps] = dir;
}

static void onePass(BrowserMemory& memory, BrowserView& view, BrowserResult& shown) {
  view.previousCount = shown.listedCount;
  drawHeader(view.attribute);
  browserPass(memory, view, shown);
}

static void BM_BrowserPass(benchmark::State& state) {
  const int maps = int(state.range(0));
  const bool withAttribute = state.range(1) != 0;
  const std::string& dir = levelDir(maps);
  CountingWindow window;
  openScreenOn(window);
  BrowserView view;
  view.filter = dir + "/";
  if (withAttribute) view.attribute = "radius";
  BrowserResult shown;
  BrowserMemory memory;
  onePass(memory, view,
          shown);  // writes the drawn rows' cache files, so the timed passes find them fresh
  for (auto _ : state) onePass(memory, view, shown);
  state.counters["listed"] = shown.listedCount;
  closeScreen();
  useWindowBackend(nullptr);
}
BENCHMARK(BM_BrowserPass)
    ->ArgNames({"maps", "attribute"})
    ->ArgsProduct({{100, 1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The drawing of a pass without its reading: the header, 25 rows with both dates and a count
// (the fourth selected), and the page below the list with its copy; the part of a key's CPU
// time that the printing and formatting take.
static void BM_DrawPassRows(benchmark::State& state) {
  CountingWindow window;
  openScreenOn(window);
  BrowserView view;
  view.filter = "levels/";
  view.attribute = "radius";
  view.selectedIndex = 4;
  std::vector<LevelRow> rows(25);
  for (uint32_t i = 0; i < rows.size(); ++i) {
    LevelRow& row = rows[i];
    row.index = i + 1;
    row.baseName = "hole" + std::to_string(100000 + i);
    row.mapDate = 41000.5 + i;
    row.compiledDate = 41001.25 + i;
    row.compiledExists = i % 3 != 0;
    row.attributeCount = 1234 * i;
  }
  BrowserMemory memory;
  BrowserResult shown;
  for (auto _ : state) {
    drawHeader(view.attribute);
    PagePass pass;
    pass.nextRow = levelsTitleRow + 2;
    shown.listedCount = uint32_t(rows.size());
    for (const LevelRow& row : rows) drawPassRow(pass, view, BatchKind::None, row, false, shown);
    endPage(memory, pass, view, shown);
  }
  closeScreen();
  useWindowBackend(nullptr);
}
BENCHMARK(BM_DrawPassRows)->Unit(benchmark::kMicrosecond);

// A key at a large directory, as the command loop follows it: Down and Up in turn, each with
// the pass that shows it, over a listing kept since the first pass (the CPU time is the logic
// thread's; budget: under 1 ms at 100,000 and 1,000,000 maps).
static void BM_KeyWithKeptListing(benchmark::State& state) {
  const std::string& dir = levelDir(int(state.range(0)));
  CountingWindow window;
  openScreenOn(window);
  BrowserView view;
  view.filter = dir + "/";
  view.selectedIndex = 500;
  BrowserResult shown;
  BrowserMemory memory;
  onePass(memory, view, shown);
  bool down = true;
  for (auto _ : state) {
    view.selectedIndex += down ? 1 : -1;
    down = !down;
    onePass(memory, view, shown);
  }
  state.counters["listed"] = shown.listedCount;
  closeScreen();
  useWindowBackend(nullptr);
}
BENCHMARK(BM_KeyWithKeptListing)
    ->ArgNames({"maps"})
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

static const bool millionRegistered = [] {
  if (givenLevels() == nullptr) return false;
  benchmark::RegisterBenchmark("BM_KeyWithKeptListing", BM_KeyWithKeptListing)
      ->ArgNames({"maps"})
      ->Arg(1000000)
      ->Unit(benchmark::kMicrosecond);
  return true;
}();

// A directory read, matched and sorted afresh, as no pass does since listings are kept: what
// keeping them saves.
static void BM_ListingOnly(benchmark::State& state) {
  const std::string pattern = levelDir(int(state.range(0))) + "/*.map";
  size_t listed = 0;
  for (auto _ : state) {
    listed = freshListing(pattern, HiddenFiles::Skip).size();
  }
  state.counters["listed"] = double(listed);
}
BENCHMARK(BM_ListingOnly)
    ->ArgNames({"maps"})
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// A key on the set screen: 25 sets of 5,000 maps each (or 10,000 sets of one) below an empty
// directory, Down and Up in turn, each with the pass that shows it, the sets' counts kept since
// the first pass, whose time is a counter (budget: within 2 ms a key at 25 sets of 5,000).
static void BM_KeyOnSetScreen(benchmark::State& state) {
  const int sets = int(state.range(0)), maps = int(state.range(1));
  const std::string dir = benchDir + "sets" + std::to_string(sets) + "x" + std::to_string(maps);
  if (!std::filesystem::exists(dir)) {
    for (int i = 0; i < sets; ++i) makeLevelDir(dir + "/set" + std::to_string(100 + i), maps);
    if (givenLevels() == nullptr) std::atexit(removeInputs);
  }
  CountingWindow window;
  openScreenOn(window);
  BrowserView view;
  view.filter = dir + "/";
  view.selectedIndex = 2;
  BrowserResult shown;
  BrowserMemory memory;
  const auto started = std::chrono::steady_clock::now();
  onePass(memory, view, shown);  // reads and counts every set
  const std::chrono::duration<double, std::milli> first =
      std::chrono::steady_clock::now() - started;
  const uint64_t dated = memory.sets->mapsDated;
  bool down = true;
  for (auto _ : state) {
    view.selectedIndex += down ? 1 : -1;
    down = !down;
    onePass(memory, view, shown);
  }
  state.counters["sets"] = shown.setCount;
  state.counters["redated"] = double(memory.sets->mapsDated - dated);
  state.counters["firstPassMs"] = first.count();
  closeScreen();
  useWindowBackend(nullptr);
}
BENCHMARK(BM_KeyOnSetScreen)
    ->ArgNames({"sets", "maps"})
    ->Args({25, 5000})
    ->Args({10000, 1})
    ->Unit(benchmark::kMicrosecond);
