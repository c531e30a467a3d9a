// The screen for the fuzzers: a window that shows nothing, keeps nothing and feeds scripted
// keys, and a quick way back to the state openScreen leaves.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/window_backend.h"

struct ScriptedWindow : WindowBackend {
  std::deque<Key> script;
  int beeps = 0;
  bool open(const std::string&, bool) override { return true; }
  void close() override {}
  void setCaption(const std::string&) override {}
  void present() override {}  // no copy of the page: a present costs nothing
  void beep() override { ++beeps; }
  // One scripted key per poll, as a user typing ahead would queue them.
  void pump() override {
    if (script.empty()) return;
    queueKey(script.front());
    script.pop_front();
  }
};

inline ScriptedWindow& fuzzWindow() {
  static ScriptedWindow window;
  static const bool opened = [] {
    useWindowBackend(&window);
    return openScreen(false);
  }();
  fuzzCheck(opened, "the screen opens");
  return window;
}

inline void freshScreen() {
  fuzzWindow();
  screen.pages[0] = CellPage();
  screen.pages[1] = CellPage();
  screen.workPage = screen.visiblePage = 0;
  screen.rowsToTake = allPageRows;
  screen.cursorRow = screen.cursorColumn = 1;
  screen.pendingLineFeed = false;
  screen.foreground = colorWhite;
  screen.background = colorBlack;
  clearKeyQueue();
}

inline void checkCursor() {
  fuzzCheck(screen.cursorRow >= 1 && screen.cursorRow <= textRows, "the cursor row is 1 to 37");
  fuzzCheck(screen.cursorColumn >= 1 && screen.cursorColumn <= textColumns,
            "the cursor column is 1 to 100");
  if (screen.pendingLineFeed) {
    fuzzCheck(screen.cursorRow == textRows && screen.cursorColumn == textColumns,
              "a pending line feed waits in the bottom right cell");
  }
}
