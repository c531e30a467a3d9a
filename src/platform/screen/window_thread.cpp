/*
 * Runs a window on its own thread and carries the logic thread's requests to it. Each request
 * stores its data, raises an atomic flag and then calls wake, so the woken thread finds both.
 * Starting blocks until the run function reports an outcome, and stopping joins the thread.
 */
#include "platform/screen/window_thread.h"

#include <pthread.h>

#include <chrono>
#include <system_error>

#include "platform/process/clean_end.h"
#include "platform/screen/text_screen.h"

bool startWindowThread(WindowThread& w, const std::string& title,
                       void (*run)(WindowThread& w, void* context, const std::string& title),
                       void* context) {
  // Joins any earlier thread first: it could still touch the flags reset below, and assigning over
  // a joinable std::thread terminates the process.
  stopWindowThread(w);
  w.stop.store(false);
  w.repaint.store(false);
  w.caption.store(false);
  w.beep.store(false);
  // All ones matches no posted version, so the first repaint request gets through.
  w.postedVersion.store(~uint64_t(0));
  {
    std::lock_guard<std::mutex> lock(w.captionLock);
    w.pendingCaption = title;
  }
  w.startState = WindowStart::starting;
  try {
    // The title is copied because run may outlast this call; w is a reference and must outlive the
    // thread.
    w.thread = std::thread([&w, run, context, title] {
      pthread_setname_np(pthread_self(), "window");  // lets tests find it by name
      run(w, context, title);
      w.running.store(false);
    });
  } catch (const std::system_error& error) {
    endForWantOfThread("run the window", error);  // no page, no keys: nothing can go on
  }
  std::unique_lock<std::mutex> lock(w.startLock);
  // Waits forever unless run reports started or failed.
  w.startSignal.wait(lock, [&w] { return w.startState != WindowStart::starting; });
  const bool opened = w.startState == WindowStart::started;
  lock.unlock();
  if (!opened) w.thread.join();
  return opened;
}

void reportWindowStart(WindowThread& w, WindowStart state) {
  // Set before the waiter is released, so a request made right after opening isn't dropped.
  if (state == WindowStart::started) w.running.store(true);
  std::lock_guard<std::mutex> lock(w.startLock);
  w.startState = state;
  w.startSignal.notify_all();
}

void stopWindowThread(WindowThread& w) {
  if (!w.thread.joinable()) return;
  w.stop.store(true);
  w.running.store(false);
  w.wake(w.wakeContext);
  w.thread.join();
}

void requestCaption(WindowThread& w, const std::string& title) {
  {
    std::lock_guard<std::mutex> lock(w.captionLock);
    w.pendingCaption = title;
  }
  if (!w.running.load()) return;
  w.caption.store(true);
  w.wake(w.wakeContext);
}

// A page shown again unchanged (the NOTICE screen redraws every 10 ms) wakes nothing.
void requestRepaint(WindowThread& w) {
  if (!w.running.load() || w.postedVersion.load() == screen.shownVersion) return;
  // Versions 5, 6 and 7 posted before the page is taken cause one wake.
  w.postedVersion.store(screen.shownVersion);
  // A repaint not yet taken copies the page as it is then, this version included.
  if (!w.repaint.exchange(true)) w.wake(w.wakeContext);
}

void requestBeep(WindowThread& w) {
  if (!w.running.load()) return;
  w.beep.store(true);
  w.wake(w.wakeContext);
}

void noteFrameShown(WindowThread& w, uint64_t version) {
  std::lock_guard<std::mutex> lock(w.frameLock);
  w.frameShown = FrameShown{version, std::chrono::steady_clock::now()};
}

FrameShown lastFrameShownBy(WindowThread& w) {
  // Copied under the lock, so version and time belong together.
  std::lock_guard<std::mutex> lock(w.frameLock);
  return w.frameShown;
}
