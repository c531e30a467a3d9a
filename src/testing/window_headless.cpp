#include "testing/window_headless.h"

#include <algorithm>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/screen/text_screen.h"

// Polls without a key for this long mean the test's script lacks its final key.
static constexpr int runawayPumps = 200000;
static constexpr int slowRunawayPumps = 400;
static constexpr auto runawayTime = std::chrono::seconds(10);

HeadlessWindow::~HeadlessWindow() {
  if (windowBackend() == this) useWindowBackend(nullptr);
}

bool HeadlessWindow::open(const std::string& title, bool fullscreen) {
  if (fullscreen ? failFullscreen : failWindowed) return false;
  isOpen = true;
  openedFullscreen = fullscreen;
  caption = title;
  return true;
}

void HeadlessWindow::close() {
  isOpen = false;
}

void HeadlessWindow::setCaption(const std::string& title) {
  caption = title;
}

// Runs with the screen lock held, so the page cannot change while it is copied.
void HeadlessWindow::present() {
  presented.push_back(pagePixelsLocked(screen.visiblePage));
}

void HeadlessWindow::beep() {
  ++beeps;
}

void HeadlessWindow::pumpIfNextIsOneOf(const std::vector<std::string>& wanted) {
  if (script.empty() || std::find(wanted.begin(), wanted.end(), script.front()) != wanted.end())
    pump();
}

// readKey takes one key per pump, so queueing one per pump keeps the queue from filling.
void HeadlessWindow::pump() {
  if (!script.empty()) {
    queueKey(script.front());
    script.pop_front();
    emptyPumps = 0;
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (emptyPumps++ == 0) dryPumpsStarted = now;
  const bool slowRunaway = emptyPumps >= slowRunawayPumps && now - dryPumpsStarted >= runawayTime;
  if (emptyPumps >= runawayPumps || slowRunaway) {
    std::fprintf(stderr,
                 "HeadlessWindow: the key script ran dry and the program keeps waiting for keys "
                 "(%d polls); does the script lack its final key?\n",
                 emptyPumps);
    std::abort();
  }
}
