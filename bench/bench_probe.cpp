// bakeui_probe: runs one piece of bakeUI's work as a process of its own, so that bench/compare
// can time it side by side with the tool a user would otherwise reach for.
//   bakeui_probe make-levels DIR COUNT         a level directory of COUNT small maps
//   bakeui_probe make-map FILE realistic|one-line   a 256 MB map
//   bakeui_probe pass DIR [ATTRIBUTE]          one browser pass over DIR with a window that shows
//                                              nothing (header, list, 25 rows, footer, copy)
//   bakeui_probe count FILE ATTRIBUTE          prints the attribute count of the map
//   bakeui_probe upgrade FILE                  the goal radius rewrite, answered "All"
//   bakeui_probe batch LEVELDIR [JOBS]         from the compiler directory (the working
//                                              directory): F2 over LEVELDIR's drawn rows, then
//                                              Escape; prints the milliseconds from the F2 key
//                                              to the page that shows the results; JOBS
//                                              compiles at once (-j), 1 by default
//   bakeui_probe compile LEVELDIR              the same for Enter on LEVELDIR's first map;
//                                              the compiler's output goes on to standard
//                                              output, the milliseconds to standard error
//   bakeui_probe reset LEVELDIR                the same for Delete: LEVELDIR's attribute caches
//                                              go, the milliseconds to standard error
//   bakeui_probe outdated LEVELDIR JOBS [STOP_MS]  the same for F8 over LEVELDIR's tree, Ctrl+C
//                                              STOP_MS after the key when given: prints when the
//                                              first line was shown, how long the batch took
//                                              after the stop and in all, and the peak memory
//   bakeui_probe keys LEVELDIR COUNT [ATTRIBUTE]  COUNT presses of Down and Up over LEVELDIR's
//                                              page, then Escape: what a key costs, for
//                                              strace -c or perf
#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/command_loop.h"
#include "bench_inputs.h"
#include "browser/level_scan.h"
#include "browser/screen_layout.h"
#include "mapfile/attribute_count.h"
#include "mapfile/goal_radius.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "testing/window_headless.h"

// Shows nothing and keeps no pages: only the logic's own cost is measured.
struct SilentWindow : HeadlessWindow {
  void present() override {}
};

static SilentWindow window;

// Notes when the command's key is handed over and when each page is shown.
struct BatchWindow : HeadlessWindow {
  Key commandKey;
  std::chrono::steady_clock::time_point keyQueued, lastShown;
  void present() override { lastShown = std::chrono::steady_clock::now(); }
  void pump() override {
    if (!script.empty() && script.front() == commandKey) {
      keyQueued = std::chrono::steady_clock::now();
    }
    HeadlessWindow::pump();
  }
};

// F8's window: notes the first line shown after the key, and presses Ctrl+C when asked to.
struct OutdatedWindow : BatchWindow {
  long stopMs = -1;
  bool stopped = false;
  std::chrono::steady_clock::time_point stopAt, firstShown;
  void present() override {
    BatchWindow::present();
    if (keyQueued != std::chrono::steady_clock::time_point{} &&
        firstShown == std::chrono::steady_clock::time_point{}) {
      firstShown = lastShown;
    }
  }
  void pumpIfNextIsOneOf(const std::vector<std::string>& wanted) override {
    const auto now = std::chrono::steady_clock::now();
    if (stopMs >= 0 && !stopped && keyQueued != std::chrono::steady_clock::time_point{} &&
        now - keyQueued >= std::chrono::milliseconds(stopMs)) {
      stopped = true;
      stopAt = now;
      queueKey(keyCtrlC);
      return;
    }
    BatchWindow::pumpIfNextIsOneOf(wanted);
  }
};

// The process's peak resident memory so far, in KB.
static long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
  }
  return 0;
}

static double msBetween(std::chrono::steady_clock::time_point from,
                        std::chrono::steady_clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

static int outdatedOver(App& app, const std::string& levelDir, unsigned jobs, long stopMs) {
  OutdatedWindow outdatedWindow;
  outdatedWindow.commandKey = keyF8;
  outdatedWindow.stopMs = stopMs;
  useWindowBackend(&outdatedWindow);
  openScreen(false);
  setPages(1, 0);
  app.compilerFound = true;
  app.batch.jobs = jobs;
  app.filter = levelDir + "/";
  outdatedWindow.script = {keyF8, keyEscape};
  const long startKb = peakKb();
  const int status = runCommandLoop(app);
  closeScreen();
  const auto& w = outdatedWindow;
  std::printf(
      "first_line_ms=%.1f total_ms=%.1f stop_to_end_ms=%.1f compiled=%zu peak_kb=%ld "
      "start_peak_kb=%ld stopped=%d failed=%zu\n",
      msBetween(w.keyQueued, w.firstShown), msBetween(w.keyQueued, w.lastShown),
      w.stopped ? msBetween(w.stopAt, w.lastShown) : -1.0, app.batch.compiles.records.size(),
      peakKb(), startKb, int(app.batch.compiles.stopAsked),
      failedCompiles(app.batch.compiles.records));
  return status;
}

static void openSilentScreen() {
  useWindowBackend(&window);
  openScreen(false);
  setPages(1, 0);
}

static int usage() {
  std::fputs(
      "usage: bakeui_probe make-levels DIR COUNT | make-map FILE realistic|one-line |\n"
      "       pass DIR [ATTRIBUTE] | count FILE ATTRIBUTE | upgrade FILE | batch LEVELDIR [JOBS] "
      "|\n"
      "       compile LEVELDIR | reset LEVELDIR | outdated LEVELDIR JOBS [STOP_MS] |\n"
      "       keys LEVELDIR COUNT [ATTRIBUTE]\n",
      stderr);
  return 2;
}

static int browserPassOver(const std::string& dir, const std::string& attribute) {
  openSilentScreen();
  BrowserView view;
  view.filter = dir + "/";
  view.attribute = attribute;
  BrowserResult shown;
  BrowserMemory memory;
  drawHeader(attribute);
  browserPass(memory, view, shown);
  closeScreen();
  return shown.listedCount > 0 ? 0 : 1;
}

static int commandOver(App& app, const std::string& levelDir, const Key& key, FILE* report) {
  BatchWindow batchWindow;
  batchWindow.commandKey = key;
  useWindowBackend(&batchWindow);
  openScreen(false);
  setPages(1, 0);
  app.compilerFound = true;
  app.filter = levelDir + "/";
  batchWindow.script = {key, keyEscape};
  const int status = runCommandLoop(app);
  closeScreen();
  const std::chrono::duration<double, std::milli> took =
      batchWindow.lastShown - batchWindow.keyQueued;
  std::fprintf(report, "%.3f\n", took.count());
  return status;
}

// Down and Up in turn, so the page moves on every key yet stays over the same rows.
static int keysOver(App& app, const std::string& levelDir, int count,
                    const std::string& attribute) {
  openSilentScreen();
  app.compilerFound = true;
  app.filter = levelDir + "/";
  app.attribute = attribute;
  for (int i = 0; i < count; ++i) window.script.push_back(i % 2 == 0 ? keyDown : keyUp);
  window.script.push_back(keyEscape);
  const int status = runCommandLoop(app);
  closeScreen();
  return status;
}

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::string path = argv[2];
  App app;
  if (command == "make-levels" && argc == 4) {
    makeLevelDir(path, std::atoi(argv[3]));
  } else if (command == "make-map" && argc == 4) {
    const std::string kind = argv[3];
    if (kind != "realistic" && kind != "one-line") return usage();
    writeWhole(path,
               kind == "realistic" ? realisticMapText(bigMapSize) : oneLineMapText(bigMapSize));
  } else if (command == "pass" && argc <= 4) {
    return browserPassOver(path, argc == 4 ? argv[3] : "");
  } else if (command == "count" && argc == 4) {
    const auto counts = countAttributeInMaps(AT_FDCWD, {path}, argv[3], [] { return false; });
    std::printf("%u\n", counts[0].value_or(0));
  } else if (command == "upgrade" && argc == 3) {
    rewriteGoalRadii(path);
  } else if (command == "batch" && (argc == 3 || argc == 4)) {
    app.batch.jobs = argc == 4 ? unsigned(std::max(1, std::atoi(argv[3]))) : 1u;
    return commandOver(app, path, keyF2, stdout);
  } else if (command == "compile" && argc == 3) {
    return commandOver(app, path, keyEnter, stderr);
  } else if (command == "reset" && argc == 3) {
    return commandOver(app, path, keyDelete, stderr);
  } else if (command == "outdated" && (argc == 4 || argc == 5)) {
    return outdatedOver(app, path, unsigned(std::max(1, std::atoi(argv[3]))),
                        argc == 5 ? std::atol(argv[4]) : -1);
  } else if (command == "keys" && (argc == 4 || argc == 5)) {
    return keysOver(app, path, std::atoi(argv[3]), argc == 5 ? argv[4] : "");
  } else {
    return usage();
  }
  return 0;
}
