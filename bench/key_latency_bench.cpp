// Key to present: the command loop runs on a thread of its own over 1,000 maps, as in the
// program, while this thread queues a key at a random moment of its 5 ms poll and waits for the
// present() of the pass that follows. The reported time is the mean; the counters hold the
// best case, the median, the 90th percentile and the worst case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/command_loop.h"
#include "bench_inputs.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"
#include "testing/window_headless.h"

using BenchClock = std::chrono::steady_clock;

static const std::string benchDir = "/tmp/bakeui-key-latency-bench/";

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

static void waitForPresentAfter(const TimedWindow& window, long count) {
  while (window.presents.load() <= count) std::this_thread::yield();
}

static double percentile(std::vector<double> values, double fraction) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

static void BM_KeyToPresent(benchmark::State& state) {
  const std::string dir = benchDir + "1000";
  std::filesystem::remove_all(benchDir);
  makeLevelDir(dir, 1000);
  TimedWindow window;
  useWindowBackend(&window);
  clearKeyQueue();
  openScreen(false);
  setPages(1, 0);
  resetAppState();
  app.compilerFound = true;
  app.filter = dir + "/";
  // Opening the screen presented a page already: the first key must wait for the first pass,
  // or each latency would be paired with the key before it.
  const long opened = window.presents.load();
  std::thread logic([] { runCommandLoop(); });
  waitForPresentAfter(window, opened);

  std::mt19937 random(7);
  std::uniform_int_distribution<int> phaseUs(0, 4999);
  std::vector<double> latenciesMs;
  bool down = true;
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
  queueKey(keyEscape);
  logic.join();
  closeScreen();
  useWindowBackend(nullptr);
  std::filesystem::remove_all(benchDir);
  state.counters["min_ms"] = percentile(latenciesMs, 0.0);  // about one pass: no poll waited for
  state.counters["median_ms"] = percentile(latenciesMs, 0.5);
  state.counters["p90_ms"] = percentile(latenciesMs, 0.9);
  state.counters["max_ms"] = percentile(latenciesMs, 1.0);
}
BENCHMARK(BM_KeyToPresent)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);
