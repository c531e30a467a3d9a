// Test helper: the headless window installed and the screen open on it, both undone at the end.
#pragma once
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "testing/window_headless.h"

struct HeadlessScreen {
  HeadlessWindow window;
  bool opened = false;  // tests assert on it: a fixture cannot fail in a constructor

  HeadlessScreen() {
    closeScreen();
    clearKeyQueue();
    useWindowBackend(&window);
    setTitle("bakeUI");  // whatever an earlier test left, every screen starts alike
    opened = openScreen(false);
  }
  ~HeadlessScreen() {
    closeScreen();
    clearKeyQueue();
    useWindowBackend(nullptr);
  }
  HeadlessScreen(const HeadlessScreen&) = delete;
  HeadlessScreen& operator=(const HeadlessScreen&) = delete;
};
