// A window backend without a window: records every presented page and feeds scripted keys.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/screen/keyboard.h"
#include "platform/screen/window_backend.h"
#include "testing/glyph_match.h"

struct HeadlessWindow : WindowBackend {
  bool failWindowed = false;  // open() refuses this kind, to test the fallback
  bool failFullscreen = false;
  bool isOpen = false;
  bool openedFullscreen = false;
  std::string caption;
  std::vector<std::vector<uint32_t>> presented;  // a copy of the visible page per present()
  std::deque<Key> script;  // pump() queues the next one whenever the key queue is empty
  bool keysFromThread =
      false;  // keys come from another thread, as from a window's, not from script
  int beeps = 0;
  int emptyPumps = 0;  // pumps after the script ran dry; a runaway test fails on it
  std::chrono::steady_clock::time_point dryPumpsStarted;

  // Uninstalls itself, so the screen never calls a backend that is gone.
  ~HeadlessWindow() override;
  bool open(const std::string& title, bool fullscreen) override;
  void close() override;
  void setCaption(const std::string& title) override;
  void present() override;
  void beep() override;
  void pump() override;
  void pumpIfNextIsOneOf(const std::vector<std::string>& wanted) override;
  bool keysComeFromPump() const override { return !keysFromThread; }
};
