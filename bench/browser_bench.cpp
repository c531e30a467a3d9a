// One browser pass as the command loop runs it (list, at most 25 rows with their dates, draw,
// copy) over directories of 100, 1,000, 10,000 and 100,000 maps, without an attribute and with
// one whose cache files are fresh; and the listing alone, so that what the pass adds shows.
// The directories are generated once per run under /tmp/bakeui-browser-bench/ and removed at
// exit (BAKEUI_BENCH_KEEP=1 keeps them).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "bench_inputs.h"
#include "browser/level_scan.h"
#include "browser/screen_layout.h"
#include "platform/file_listing.h"
#include "platform/text_screen.h"
#include "testing/window_headless.h"

static const std::string benchDir = "/tmp/bakeui-browser-bench/";

// Keeps no copy of presented pages: a long run would otherwise hold thousands of them.
struct CountingWindow : HeadlessWindow {
  long presents = 0;
  void present() override { ++presents; }
};

static void removeInputs() {
  if (std::getenv("BAKEUI_BENCH_KEEP") == nullptr) std::filesystem::remove_all(benchDir);
}

static const std::string& levelDir(int maps) {
  static std::map<int, std::string> made;
  auto found = made.find(maps);
  if (found != made.end()) return found->second;
  if (made.empty()) std::atexit(removeInputs);
  const std::string dir = benchDir + std::to_string(maps);
  std::filesystem::remove_all(dir);
  makeLevelDir(dir, maps);
  return made[maps] = dir;
}

static void onePass(BrowserView& view, BrowserResult& shown) {
  view.previousCount = shown.listedCount;
  drawHeader(view.attribute);
  browserPass(view, shown, [](const std::string&, const LevelRow&) { return false; });
}

static void BM_BrowserPass(benchmark::State& state) {
  const int maps = int(state.range(0));
  const bool withAttribute = state.range(1) != 0;
  const std::string& dir = levelDir(maps);
  CountingWindow window;
  useWindowBackend(&window);
  openScreen(false);
  setPages(1, 0);
  BrowserView view;
  view.filter = dir + "/";
  if (withAttribute) view.attribute = "radius";
  BrowserResult shown;
  onePass(view, shown);  // writes the drawn rows' cache files, so the timed passes find them fresh
  for (auto _ : state) onePass(view, shown);
  state.counters["listed"] = shown.listedCount;
  closeScreen();
  useWindowBackend(nullptr);
}
BENCHMARK(BM_BrowserPass)
    ->ArgNames({"maps", "attribute"})
    ->ArgsProduct({{100, 1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The part of the pass that grows with the directory: reading, matching and sorting its names.
static void BM_ListingOnly(benchmark::State& state) {
  const std::string pattern = levelDir(int(state.range(0))) + "/*.map";
  size_t listed = 0;
  for (auto _ : state) {
    listed = 0;
    for (std::string name = listFiles(pattern, HiddenFiles::Skip); !name.empty();
         name = listFiles("", HiddenFiles::Skip)) {
      ++listed;
    }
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
