// The key queue the window fills and the logic's polls of it.
#include "platform/screen/keyboard.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"
#include "platform/screen/window_backend.h"

// A ring of 16 slots: one always stays free, so at most 15 keys wait.
constexpr int queueSlots = 16;
static Key keyRing[queueSlots];
static int ringHead = 0;                // the oldest pending key
static int ringTail = 0;                // the slot the next key goes to
static uint64_t keySerial[queueSlots];  // each pending key's place among all keys ever queued
static uint64_t keysQueued = 0;

// Signalled when a key is queued or the wait is woken for another reason, after the change made
// under the screen lock.
// Never destroyed: a watch's thread may still signal it while the process runs its exit.
static std::condition_variable& keyOrWake = *new std::condition_variable;
static bool wakePending = false;
// A backend that feeds keys from pump() is pumped again this often while nothing is pending.
constexpr auto pumpInterval = std::chrono::milliseconds(5);

void queueKey(const Key& key) {
  if (key.empty()) return;
  {
    std::lock_guard<std::mutex> lock(screenLock());
    int next = (ringTail + 1) % queueSlots;
    if (next == ringHead) ringHead = (ringHead + 1) % queueSlots;  // full: lose the oldest
    keyRing[ringTail] = key;
    keySerial[ringTail] = ++keysQueued;
    ringTail = next;
  }
  // Unlocked: a logic thread woken under the lock would only wait for it again.
  keyOrWake.notify_all();
}

void clearKeyQueue() {
  std::lock_guard<std::mutex> lock(screenLock());
  ringHead = ringTail = 0;
  wakePending = false;
}

// The oldest pending key, with the screen lock held; empty when none is pending.
static Key takeKey() {
  if (ringHead == ringTail) return Key();
  Key key = std::move(keyRing[ringHead]);
  ringHead = (ringHead + 1) % queueSlots;
  return key;
}

Key readKey() {
  // A test backend feeds keys here; it takes the lock itself through queueKey.
  if (WindowBackend* backend = windowBackend()) backend->pump();
  std::lock_guard<std::mutex> lock(screenLock());
  return takeKey();
}

void wakeKeyWait() {
  {
    std::lock_guard<std::mutex> lock(screenLock());
    wakePending = true;
  }
  keyOrWake.notify_all();
}

Key waitForKeyOrWake() {
  return waitForKeyOrWake(std::nullopt);
}

Key waitForKeyOrWake(std::optional<std::chrono::steady_clock::time_point> due) {
  for (;;) {
    WindowBackend* backend = windowBackend();
    if (backend) backend->pump();
    std::unique_lock<std::mutex> lock(screenLock());
    if (ringHead != ringTail) return takeKey();
    if (wakePending) {
      wakePending = false;
      return Key();
    }
    if (due && std::chrono::steady_clock::now() >= *due) return Key();
    // The window thread signals every key it queues; only a backend whose keys come from
    // pump() needs pumping again.
    if (backend && backend->keysComeFromPump()) {
      const auto next = std::chrono::steady_clock::now() + pumpInterval;
      keyOrWake.wait_until(lock, due ? std::min(next, *due) : next);
    } else if (due) {
      keyOrWake.wait_until(lock, *due);
    } else {
      keyOrWake.wait(lock);
    }
  }
}

Key waitForAnyKey() {
  for (;;) {
    Key key = waitForKeyOrWake();
    if (!key.empty()) return key;
  }
}

// Takes the key in slot out of the ring, with the screen lock held; the keys after it move up
// one slot, so the others stay in order.
static Key takeSlot(int slot) {
  Key key = std::move(keyRing[slot]);
  for (int next = (slot + 1) % queueSlots; next != ringTail; next = (next + 1) % queueSlots) {
    keyRing[slot] = std::move(keyRing[next]);
    keySerial[slot] = keySerial[next];
    slot = next;
  }
  ringTail = slot;
  return key;
}

Key takeQueuedKey(const std::vector<Key>& wanted) {
  WindowBackend* backend = windowBackend();
  std::unique_lock<std::mutex> lock(screenLock());
  if (ringHead == ringTail && backend) {
    // A test backend feeds its next key only into an empty queue, as readKey takes them.
    lock.unlock();
    backend->pumpIfNextIsOneOf(wanted);
    lock.lock();
  }
  for (int slot = ringHead; slot != ringTail; slot = (slot + 1) % queueSlots) {
    if (std::find(wanted.begin(), wanted.end(), keyRing[slot]) != wanted.end()) {
      return takeSlot(slot);
    }
  }
  return Key();
}

uint64_t keyQueueMark() {
  std::lock_guard<std::mutex> lock(screenLock());
  return keysQueued;
}

Key waitForKeyQueuedAfter(uint64_t mark) {
  for (;;) {
    WindowBackend* backend = windowBackend();
    if (backend) backend->pump();
    std::unique_lock<std::mutex> lock(screenLock());
    for (int slot = ringHead; slot != ringTail; slot = (slot + 1) % queueSlots) {
      if (keySerial[slot] > mark) return takeSlot(slot);
    }
    if (backend && backend->keysComeFromPump()) {
      keyOrWake.wait_for(lock, pumpInterval);
    } else {
      keyOrWake.wait(lock);
    }
  }
}

bool keyPending(const std::vector<Key>& wanted) {
  std::lock_guard<std::mutex> lock(screenLock());
  for (int slot = ringHead; slot != ringTail; slot = (slot + 1) % queueSlots) {
    if (std::find(wanted.begin(), wanted.end(), keyRing[slot]) != wanted.end()) return true;
  }
  return false;
}

bool isTypedText(const Key& key) {
  if (key.size() == 1) return key[0] >= 32 && key[0] <= 126;
  return isOneTypedCharacter(key);
}

void sleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
