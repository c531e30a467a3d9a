#include "mapfile/attribute_count.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "mapfile/line_start_scan.h"
#include "mapfile/line_start_scan_avx2.h"
#include "mapfile/text_file.h"
#include "text/quote_text.h"

// The count of one map, given up between two reads once stop is set: nullopt then.
static std::optional<uint32_t> countInMap(int dirFd, const std::string& mapName,
                                          const std::string& attribute,
                                          const std::atomic<bool>& stop) {
  const BlockScanner scan = avx2Available() ? scanAvx2 : scanPortable;
  LineStartCount count = lineStartCountOf(quoteText(attribute));
  if (count.pattern.empty()) return 0;
  TextFile map = openInputAt(dirFd, mapName, true);
  bool stopped = false;
  for (std::string_view bytes = bufferedBytes(map); !bytes.empty(); bytes = bufferedBytes(map)) {
    feedBlock(count, bytes, scan);
    skipBytes(map, bytes.size());
    stopped = stop.load(std::memory_order_relaxed);
    if (stopped) break;
  }
  closeFile(map);
  if (stopped) return std::nullopt;
  return static_cast<uint32_t>(count.count);
}

std::vector<std::optional<uint32_t>> countAttributeInMaps(int dirFd,
                                                          const std::vector<std::string>& mapPaths,
                                                          const std::string& attribute,
                                                          const std::function<bool()>& stopWanted,
                                                          unsigned readers) {
  std::vector<std::optional<uint32_t>> counts(mapPaths.size());
  if (readers == 0) readers = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min<size_t>(readers, mapPaths.size());
  std::atomic<bool> stop{false};
  // Each reader takes the next uncounted map; a slot of counts is written by one reader only,
  // and read here only after every reader has been joined.
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  size_t running = helpers;
  auto countRemaining = [&] {
    for (size_t i = next++; i < mapPaths.size() && !stop; i = next++) {
      counts[i] = countInMap(dirFd, mapPaths[i], attribute, stop);
    }
    std::lock_guard<std::mutex> done(lock);
    --running;
    finished.notify_all();
  };
  std::vector<std::thread> others;
  for (size_t i = 0; i < helpers; ++i) others.emplace_back(countRemaining);
  // Asked first too: a stop already waiting spares the whole count.
  for (std::unique_lock<std::mutex> waiting(lock); running > 0;) {
    waiting.unlock();
    if (!stop && stopWanted()) stop = true;
    waiting.lock();
    finished.wait_for(waiting, std::chrono::milliseconds(50), [&] { return running == 0; });
  }
  for (std::thread& other : others) other.join();
  return counts;
}
