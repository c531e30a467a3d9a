#include "platform/window_backend.h"

#include <atomic>
#include <mutex>

#include "platform/text_screen.h"

// Installed before the screen opens; atomic so a window thread may read it safely.
static std::atomic<WindowBackend*> installedBackend{nullptr};

void useWindowBackend(WindowBackend* backend) {
  if (installedBackend.exchange(backend) == backend) return;
  // A window of the previous backend is no longer the screen's; never draw to it again.
  std::lock_guard<std::mutex> hold(screenLock());
  screen.open = false;
}

WindowBackend* windowBackend() {
  return installedBackend.load();
}
