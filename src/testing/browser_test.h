// Shared set-up of the browser tests: a headless screen, fresh state and a scratch directory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "browser/level_scan.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "testing/headless_screen.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/window_headless.h"
#include "testing/working_dir.h"

// Seconds since the epoch of a local calendar time, as file dates are shown in local time.
inline time_t localTime(int year, int month, int day, int hours = 12, int minutes = 0,
                        int seconds = 0) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hours;
  t.tm_min = minutes;
  t.tm_sec = seconds;
  t.tm_isdst = -1;
  return mktime(&t);
}

// Every colour that occurs among a cell's pixels.
inline std::set<uint32_t> cellColorSet(const std::vector<uint32_t>& page, int row, int column) {
  std::set<uint32_t> colors;
  for (int y = 0; y < cellHeight; ++y) {
    for (int x = 0; x < cellWidth; ++x) {
      colors.insert(
          page[((row - 1) * cellHeight + y) * screenWidth + (column - 1) * cellWidth + x]);
    }
  }
  return colors;
}

// The stop the app hands a pass: Ctrl+C taken, the close button left pending.
inline bool testStopWanted() {
  return !takeQueuedKey({keyCtrlC}).empty() || keyPending({keyClose});
}

struct BrowserTest : ::testing::Test {
  BrowserView view = [] {
    BrowserView given;
    given.hooks.stopWanted = testStopWanted;
    return given;
  }();
  BrowserResult shown;
  BrowserMemory memory;  // the browser's, kept from pass to pass as the app keeps it
  HeadlessScreen headless;
  HeadlessWindow& window = headless.window;
  ScratchDir scratch;
  std::string dir = scratch.path;
  SavedWorkingDir savedDir;

  void SetUp() override {
    ASSERT_TRUE(headless.opened);
    setPages(1, 0);
    ASSERT_FALSE(scratch.path.empty());
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }

  // A new pass's view: the window kept to what the last pass listed.
  void nextPass() {
    view.previousCount = shown.listedCount;
    shown.listedCount = 0;
  }
  // The page the pass drew on, before or after it was shown.
  const std::vector<uint32_t>& workPage() const { return pagePixels(screen.workPage); }
};
