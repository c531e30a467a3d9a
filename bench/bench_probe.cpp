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
//   bakeui_probe keys LEVELDIR COUNT [ATTRIBUTE]  COUNT presses of Down and Up over LEVELDIR's
//                                              page, then Escape: what a key costs, for
//                                              strace -c or perf
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
      "       compile LEVELDIR | reset LEVELDIR | keys LEVELDIR COUNT [ATTRIBUTE]\n",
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
    std::printf("%u\n", countAttribute(path, argv[3]));
  } else if (command == "upgrade" && argc == 3) {
    rewriteGoalRadii(path);
  } else if (command == "batch" && (argc == 3 || argc == 4)) {
    app.batch.jobs = argc == 4 ? unsigned(std::max(1, std::atoi(argv[3]))) : 1u;
    return commandOver(app, path, keyF2, stdout);
  } else if (command == "compile" && argc == 3) {
    return commandOver(app, path, keyEnter, stderr);
  } else if (command == "reset" && argc == 3) {
    return commandOver(app, path, keyDelete, stderr);
  } else if (command == "keys" && (argc == 4 || argc == 5)) {
    return keysOver(app, path, std::atoi(argv[3]), argc == 5 ? argv[4] : "");
  } else {
    return usage();
  }
  return 0;
}
