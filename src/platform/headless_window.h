// A window backend without a window: records every presented page and feeds scripted keys.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/window_backend.h"

struct HeadlessWindow : WindowBackend {
  bool failWindowed = false;    // open() refuses this kind, to test the fallback
  bool failFullscreen = false;
  bool isOpen = false;
  bool openedFullscreen = false;
  std::string caption;
  std::vector<std::vector<uint32_t>> presented;  // a copy of the visible page per present()
  std::deque<Key> script;  // pump() queues the next one whenever the key queue is empty
  int beeps = 0;
  int emptyPumps = 0;  // pumps after the script ran dry; a runaway test fails on it

  bool open(const std::string& title, bool fullscreen) override;
  void close() override;
  void setCaption(const std::string& title) override;
  void present() override;
  void beep() override;
  void pump() override;
};

// The text of one row (1 to 37) of a page, read back by exact glyph match; a blank cell reads
// as a space, and a cell that matches no glyph as unmatchedCell.
constexpr char unmatchedCell = char(0xB0);  // the light shade glyph, never printed by bakeUI
std::string pageRowText(const std::vector<uint32_t>& page, int row);
// The foreground and background colour of a cell (the first two colours found in it).
void cellColors(const std::vector<uint32_t>& page, int row, int column, uint32_t& foreground,
                uint32_t& background);
