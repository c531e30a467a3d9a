#include "platform/screen/first_window.h"

bool FirstWindowThatOpens::open(const std::string& title, bool fullscreen) {
  close();
  for (WindowBackend* kind : kinds) {
    if (kind->open(title, fullscreen)) {
      opened = kind;
      return true;
    }
  }
  return false;
}

void FirstWindowThatOpens::close() {
  if (opened) opened->close();
  opened = nullptr;
}

void FirstWindowThatOpens::setCaption(const std::string& title) {
  if (opened) opened->setCaption(title);
}

void FirstWindowThatOpens::present() {
  if (opened) opened->present();
}

void FirstWindowThatOpens::beep() {
  if (opened) opened->beep();
}

FrameShown FirstWindowThatOpens::lastFrameShown() {
  return opened ? opened->lastFrameShown() : FrameShown();
}
