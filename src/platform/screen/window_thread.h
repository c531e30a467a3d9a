// What the logic thread and a window's own thread share, for every window that runs on a thread
// of its own: the requests the logic flags before it wakes that thread (which takes them all at
// each wake), the caption, the outcome of opening, and the last frame put on the display.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/screen/window_backend.h"

enum class WindowStart { starting, started, failed };

struct WindowThread {
  // Wakes the window thread however its window waits; set before the thread starts.
  void (*wake)(void* context) = nullptr;
  void* wakeContext = nullptr;

  std::thread thread;
  std::atomic<bool> running{false};
  std::atomic<bool> repaint{false};  // set until the window thread takes the page
  std::atomic<bool> caption{false};
  std::atomic<bool> beep{false};
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> postedVersion{~uint64_t(0)};  // the page version a repaint will show

  std::mutex captionLock;
  std::string pendingCaption;

  std::mutex startLock;  // the outcome of opening, handed from the window thread to open
  std::condition_variable startSignal;
  WindowStart startState = WindowStart::starting;

  std::mutex frameLock;  // written by the window thread after each put, read by benchmarks
  FrameShown frameShown;
};

// Runs run(title) on the window's thread, named "window", and waits for its word on opening;
// false, with the thread ended, when the window did not open.
bool startWindowThread(WindowThread& w, const std::string& title,
                       void (*run)(WindowThread& w, void* context, const std::string& title),
                       void* context);
// The window thread's word on opening; once started, it runs until asked to stop.
void reportWindowStart(WindowThread& w, WindowStart state);
void stopWindowThread(WindowThread& w);

// The logic thread's requests; each wakes the window thread only when it must.
void requestCaption(WindowThread& w, const std::string& title);
void requestRepaint(WindowThread& w);  // called with the screen lock held
void requestBeep(WindowThread& w);

// The window thread's record of the page version it put, and when; read by benchmarks.
void noteFrameShown(WindowThread& w, uint64_t version);
FrameShown lastFrameShownBy(WindowThread& w);
