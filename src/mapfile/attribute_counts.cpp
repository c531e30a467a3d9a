/*
 * Spreads the counting of one attribute over several threads, which claim map indexes from a
 * shared atomic counter, so one large map holds up only the thread that drew it. Slot i of the
 * result belongs to path i, whatever order the maps finish in. In the stoppable form the calling
 * thread counts nothing: it polls the callback and passes a yes to the readers through an atomic
 * flag.
 */
#include "mapfile/attribute_counts.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "mapfile/attribute_counter.h"
#include "platform/files/open_file.h"

std::vector<uint32_t> countAttributeInMaps(const std::vector<std::string>& mapPaths,
                                           const std::string& attribute, unsigned readers) {
  return countAttributeInMapsAt(workingDirFd, mapPaths, attribute, readers);
}

std::vector<uint32_t> countAttributeInMapsAt(int dirFd, const std::vector<std::string>& mapPaths,
                                             const std::string& attribute, unsigned readers) {
  std::vector<uint32_t> counts(mapPaths.size(), 0);
  if (readers == 0) readers = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min<size_t>(readers, mapPaths.size());
  // Each reader takes the next uncounted map; a slot of counts is written by one reader only,
  // and read here only after every reader has been joined.
  std::atomic<size_t> next{0};
  auto countRemaining = [&] {
    // The increment hands each index to one reader; a reader ends when it draws one past the list.
    for (size_t i = next++; i < mapPaths.size(); i = next++) {
      counts[i] = countAttributeAt(dirFd, mapPaths[i], attribute);
    }
  };
  std::vector<std::thread> others;
  // Starts at 1 because the caller reads too: 4 helpers mean 3 new threads.
  for (size_t i = 1; i < helpers; ++i) others.emplace_back(countRemaining);
  countRemaining();  // the calling thread is one of the readers
  for (std::thread& other : others) other.join();
  return counts;
}

std::vector<std::optional<uint32_t>> countAttributeInMapsUnlessStopped(
    int dirFd, const std::vector<std::string>& mapPaths, const std::string& attribute,
    const std::function<bool()>& stopWanted, unsigned readers) {
  // Slots start as nullopt, so a map no reader claimed stays uncounted.
  std::vector<std::optional<uint32_t>> counts(mapPaths.size());
  if (readers == 0) readers = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min<size_t>(readers, mapPaths.size());
  std::atomic<bool> stop{false};
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  // Set before any thread starts; with no maps it is 0 and stopWanted is never asked.
  size_t running = helpers;
  auto countRemaining = [&] {
    for (size_t i = next++; i < mapPaths.size() && !stop; i = next++) {
      counts[i] = countAttributeUnlessStopped(dirFd, mapPaths[i], attribute, stop);
    }
    // Changed under the lock, so the last reader's wake-up cannot fall between the waiter's check
    // and its sleep.
    std::lock_guard<std::mutex> done(lock);
    --running;
    finished.notify_all();
  };
  std::vector<std::thread> others;
  for (size_t i = 0; i < helpers; ++i) others.emplace_back(countRemaining);
  // Asked first too: a stop already waiting spares the whole count.
  for (std::unique_lock<std::mutex> waiting(lock); running > 0;) {
    // Readers can finish while the callback runs, however long it takes.
    waiting.unlock();
    if (!stop && stopWanted()) stop = true;
    waiting.lock();
    finished.wait_for(waiting, std::chrono::milliseconds(50), [&] { return running == 0; });
  }
  for (std::thread& other : others) other.join();
  return counts;
}
