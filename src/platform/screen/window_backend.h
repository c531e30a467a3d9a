// The seam between the text screen and a real window: X or SDL for the program, headless for
// tests.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// The last page a window put on its display: the screen's shownVersion it copied and when its
// put of it returned (benchmarks time a key to it).
struct FrameShown {
  uint64_t version = 0;
  std::chrono::steady_clock::time_point at;
};

struct WindowBackend {
  virtual ~WindowBackend() = default;
  // Creates the window with the screen's title; false when this kind cannot be opened.
  virtual bool open(const std::string& title, bool fullscreen) = 0;
  virtual void close() = 0;
  virtual void setCaption(const std::string& title) = 0;
  // A page was shown; its content is new only when screen.shownVersion moved since the last
  // call. Called with the screen lock held, must not block on it.
  virtual void present() = 0;
  virtual void beep() = 0;
  // Called by readKey before it looks at the queue; lets a test backend feed keys.
  virtual void pump() {}
  // Called by a look for some keys only (a stop key while work runs): a test backend feeds its
  // next key only when it is one of them, as a user presses the others later.
  virtual void pumpIfNextIsOneOf(const std::vector<std::string>& /*wanted*/) { pump(); }
  // True when keys arrive through pump() rather than from a thread of the backend's own.
  virtual bool keysComeFromPump() const { return false; }
  // Any thread: what the window's own thread last put on the display.
  virtual FrameShown lastFrameShown() { return {}; }
};
