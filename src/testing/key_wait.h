// Test helper: how the key wait ends when no key is pressed, within a time limit.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/keyboard.h"

inline const Key notWoken = "timed out";

// How the key wait ends when no key is pressed: Key() when something woke it within the time,
// notWoken when nothing did.
inline Key keyWaitWithin(std::chrono::milliseconds limit) {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> hold(lock);
    if (!ended.wait_for(hold, limit, [&] { return done; })) queueKey(notWoken);
  });
  const Key key = waitForKeyOrWake();
  {
    std::lock_guard<std::mutex> hold(lock);
    done = true;
  }
  ended.notify_all();
  guard.join();
  if (key.empty()) takeQueuedKey({notWoken});  // a guard that fired just after the wake
  return key;
}
