#include "mapfile/attribute_count.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "mapfile/avx2_support.h"
#include "mapfile/line_start_scan.h"
#include "mapfile/line_start_scan_avx2.h"
#include "mapfile/text_file.h"
#include "text/quote_text.h"

// The count of one map, given up once stopNow (asked between two reads) says yes: nullopt then.
static std::optional<uint32_t> countInMap(int dirFd, const std::string& mapName,
                                          const std::string& attribute,
                                          const std::function<bool()>& stopNow) {
  const BlockScanner scan = avx2Available() ? scanAvx2 : scanPortable;
  LineStartCount count = lineStartCountOf(quoteText(attribute));
  if (count.pattern.empty()) return 0;
  TextFile map = openInputAt(dirFd, mapName, true);
  bool stopped = false;
  for (std::string_view bytes = bufferedBytes(map); !bytes.empty(); bytes = bufferedBytes(map)) {
    feedBlock(count, bytes, scan);
    skipBytes(map, bytes.size());
    stopped = stopNow();
    if (stopped) break;
  }
  closeFile(map);
  if (stopped) return std::nullopt;
  return static_cast<uint32_t>(count.count);
}

// As many of the wanted readers as the system lets start (limits on memory or processes can
// refuse any of them); the count goes on with those.
template <typename Reader>
static std::vector<std::thread> startedReaders(size_t wanted, const Reader& reader) {
  std::vector<std::thread> started;
  started.reserve(wanted);
  try {
    while (started.size() < wanted) started.emplace_back(reader);
  } catch (const std::system_error&) {
    // A refused thread means the next would be refused too.
  }
  return started;
}

// No reader could start: the maps are counted on the calling thread, with a stop asked for
// between two reads of every map, as a reader would see it.
static std::vector<std::optional<uint32_t>> countedHere(
    int dirFd, const std::vector<std::string>& mapPaths, const std::string& attribute,
    const std::function<bool()>& stopWanted, std::vector<std::optional<uint32_t>> counts) {
  bool stopped = stopWanted();
  const std::function<bool()> stopNow = [&] { return stopped = stopped || stopWanted(); };
  for (size_t i = 0; i < mapPaths.size() && !stopped; ++i) {
    counts[i] = countInMap(dirFd, mapPaths[i], attribute, stopNow);
  }
  return counts;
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
  const std::function<bool()> stopSeen = [&] { return stop.load(std::memory_order_relaxed); };
  // Each reader takes the next uncounted map; a slot of counts is written by one reader only,
  // and read here only after every reader has been joined.
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  size_t running = helpers;
  auto countRemaining = [&] {
    for (size_t i = next++; i < mapPaths.size() && !stop; i = next++) {
      counts[i] = countInMap(dirFd, mapPaths[i], attribute, stopSeen);
    }
    std::lock_guard<std::mutex> done(lock);
    --running;
    finished.notify_all();
  };
  std::vector<std::thread> others = startedReaders(helpers, countRemaining);
  {
    std::lock_guard<std::mutex> counted(lock);
    running -= helpers - others.size();  // the readers that could not start
  }
  if (others.empty() && helpers > 0) {
    return countedHere(dirFd, mapPaths, attribute, stopWanted, std::move(counts));
  }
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
