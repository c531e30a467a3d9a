// When a long piece of work shows its progress line: not at once, so that a quick one never
// shows it and the page stays as it will be after it, then every quarter of a second.
#pragma once
#include <chrono>

struct ProgressClock {
  std::chrono::steady_clock::time_point next;
};

inline ProgressClock startProgressClock(std::chrono::steady_clock::time_point from) {
  return ProgressClock{from + std::chrono::milliseconds(100)};
}

// True when the line is due now; the next one is then due a quarter of a second later.
inline bool progressDue(ProgressClock& clock) {
  const auto now = std::chrono::steady_clock::now();
  if (now < clock.next) return false;
  clock.next = now + std::chrono::milliseconds(250);
  return true;
}
