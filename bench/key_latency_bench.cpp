// Key to present: the command loop runs on a thread of its own over 1,000 maps, as in the
// program, while this thread queues a key at a random moment of its 5 ms poll and waits for the
// present() of the pass that follows. The reported time is the mean; the counters hold the
// best case, the median, the 90th percentile and the worst case.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/command_loop.h"
#include "backends/x11/window_x11.h"
#include "bench_inputs.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "testing/window_headless.h"

using BenchClock = std::chrono::steady_clock;

static const std::string benchDir = benchScratch("key-latency");

// Timestamps every present; keys come from the benchmark thread, not from a script.
struct TimedWindow : HeadlessWindow {
  std::atomic<int64_t> lastPresentNs{0};
  std::atomic<long> presents{0};
  void present() override {
    lastPresentNs.store(BenchClock::now().time_since_epoch().count());
    presents.fetch_add(1);
  }
  void pump() override {}
};

static int64_t nowNs() {
  return BenchClock::now().time_since_epoch().count();
}

static double cpuSeconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU time of every thread but this one (which spins while it waits), per key.
struct ProgramCpu {
  double process = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
  double self = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  void report(benchmark::State& state, size_t keys) const {
    if (keys == 0) return;
    const double spent = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - process -
                         (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - self);
    state.counters["cpu_ms_per_key"] = spent * 1e3 / double(keys);
  }
};

static void waitForPresentAfter(const TimedWindow& window, long count) {
  while (window.presents.load() <= count) std::this_thread::yield();
}

// Leaves the command loop, closes the screen and removes the levels.
static void endRun(std::thread& logic, const std::string& dir) {
  queueKey(keyEscape);
  logic.join();
  closeScreen();
  useWindowBackend(nullptr);
  std::filesystem::remove_all(dir);
}

// The minimum (about one pass), median, 90th percentile and maximum.
static void reportLatencies(benchmark::State& state, std::vector<double> latenciesMs) {
  if (latenciesMs.empty()) return;
  std::sort(latenciesMs.begin(), latenciesMs.end());
  const auto at = [&](double fraction) {
    return latenciesMs[std::min(latenciesMs.size() - 1,
                                size_t(fraction * double(latenciesMs.size())))];
  };
  state.counters["min_ms"] = at(0.0);
  state.counters["median_ms"] = at(0.5);
  state.counters["p90_ms"] = at(0.9);
  state.counters["max_ms"] = at(1.0);
}

// The browser over dir on that window, keys queued afresh; false when the screen did not open.
static bool openBrowserOn(App& app, WindowBackend* window, const std::string& dir) {
  useWindowBackend(window);
  clearKeyQueue();
  if (!openScreen(false)) return false;
  setPages(1, 0);
  app = App{};
  app.compilerFound = true;
  app.filter = dir + "/";
  return true;
}

static void BM_KeyToPresent(benchmark::State& state) {
  const std::string dir = benchDir + "1000";
  std::filesystem::remove_all(benchDir);
  makeLevelDir(dir, 1000);
  TimedWindow window;
  App app;
  openBrowserOn(app, &window, dir);
  // Opening the screen presented a page already: the first key must wait for the first pass,
  // or each latency would be paired with the key before it.
  const long opened = window.presents.load();
  std::thread logic([&app] { runCommandLoop(app); });
  waitForPresentAfter(window, opened);

  std::mt19937 random(7);
  std::uniform_int_distribution<int> phaseUs(0, 4999);
  std::vector<double> latenciesMs;
  bool down = true;
  const ProgramCpu cpu;
  for (auto _ : state) {
    const long shown = window.presents.load();
    std::this_thread::sleep_for(std::chrono::microseconds(phaseUs(random)));
    const int64_t queued = nowNs();
    queueKey(down ? keyDown : keyUp);
    down = !down;
    waitForPresentAfter(window, shown);
    const double seconds = double(window.lastPresentNs.load() - queued) * 1e-9;
    state.SetIterationTime(seconds);
    latenciesMs.push_back(seconds * 1e3);
  }
  cpu.report(state, latenciesMs.size());
  endRun(logic, benchDir);
  reportLatencies(state, latenciesMs);
}
BENCHMARK(BM_KeyToPresent)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

// Key to present through the real window: the X window on the display in DISPLAY (bench/compare
// starts an Xvfb), a key queued as the window thread queues one, to the return of the window's
// put of the page that shows it, at 1,000 maps. Skipped without a display.
static void BM_KeyToPresentThroughTheWindow(benchmark::State& state) {
  if (std::getenv("DISPLAY") == nullptr) {
    state.SkipWithError("no display: run under Xvfb (bench/compare does)");
    return;
  }
  const std::string dir = benchDir + "window1000";
  std::filesystem::remove_all(dir);
  makeLevelDir(dir, 1000);
  App app;
  if (!openBrowserOn(app, x11WindowBackend(), dir)) {
    useWindowBackend(nullptr);
    std::filesystem::remove_all(dir);
    state.SkipWithError("the window did not open");
    return;
  }
  std::thread logic([&app] { runCommandLoop(app); });
  auto shownVersion = [] {
    std::lock_guard<std::mutex> lock(screenLock());
    return screen.shownVersion;
  };
  auto waitForFrameAfter = [](uint64_t version) {
    while (x11WindowBackend()->lastFrameShown().version <= version) std::this_thread::yield();
  };
  waitForFrameAfter(0);
  std::mt19937 random(7);
  std::uniform_int_distribution<int> pauseUs(0, 4999);
  std::vector<double> latenciesMs;
  bool down = true;
  const ProgramCpu cpu;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::microseconds(pauseUs(random)));
    const uint64_t before = shownVersion();
    const auto queued = BenchClock::now();
    queueKey(down ? keyDown : keyUp);
    down = !down;
    waitForFrameAfter(before);
    const double seconds =
        std::chrono::duration<double>(x11WindowBackend()->lastFrameShown().at - queued).count();
    state.SetIterationTime(seconds);
    latenciesMs.push_back(seconds * 1e3);
  }
  cpu.report(state, latenciesMs.size());
  endRun(logic, dir);
  reportLatencies(state, latenciesMs);
}
BENCHMARK(BM_KeyToPresentThroughTheWindow)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);
