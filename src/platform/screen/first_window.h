// A window of the first kind that opens, tried in order: the X window where there is an X
// display, then SDL's for the displays that are not X.
#pragma once
#include <utility>
#include <vector>

#include "platform/screen/window_backend.h"

struct FirstWindowThatOpens : WindowBackend {
  explicit FirstWindowThatOpens(std::vector<WindowBackend*> kinds) : kinds(std::move(kinds)) {}
  bool open(const std::string& title, bool fullscreen) override;
  void close() override;
  void setCaption(const std::string& title) override;
  void present() override;
  void beep() override;
  FrameShown lastFrameShown() override;

  std::vector<WindowBackend*> kinds;
  WindowBackend* opened = nullptr;  // set by open() before any other call
};
