#include "mapfile/attribute_count.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "mapfile/text_file.h"
#include "platform/files/open_file.h"
#include "text/quote_text.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// A line starts with the key exactly where an LF is followed by it, or at the file's start: so
// the count is the number of times LF + key occurs in the file preceded by one more LF. Lines
// are never assembled, and only the last few bytes of a buffer are carried to the next.

static size_t occurrencesFrom(const char* data, size_t size, size_t pos, std::string_view pattern) {
  size_t count = 0;
  while (pos + pattern.size() <= size) {
    const void* found = memmem(data + pos, size - pos, pattern.data(), pattern.size());
    if (found == nullptr) break;
    ++count;
    pos = static_cast<const char*>(found) - data + 1;
  }
  return count;
}

#if defined(__x86_64__)
// Starts whose LF and the name's first byte (two places on) both match, 32 at a time.
__attribute__((target("avx2"))) static inline __m256i candidates(const char* at, __m256i lf,
                                                                 __m256i first) {
  const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i later = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2));
  return _mm256_and_si256(_mm256_cmpeq_epi8(here, lf), _mm256_cmpeq_epi8(later, first));
}

// 128 starts at a time are screened, first on the quote after the LF alone (one load of every
// 32 bytes: most lines of a map are brush faces, which have none), then where one is found on
// the LF and the name's first byte too, with one test for the whole block: so a block almost
// never costs more than the loads that the read's copy makes unavoidable. data must be 32-byte
// aligned. Returns where screening stopped.
__attribute__((target("avx2"))) static size_t screenWide(const char* data, size_t size,
                                                         std::string_view pattern, size_t& count) {
  constexpr size_t block = 128;
  const size_t length = pattern.size();
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i quote = _mm256_set1_epi8(pattern[1]);
  const __m256i first = _mm256_set1_epi8(pattern[2]);
  size_t pos = 0;
  for (; pos + length + block - 1 <= size; pos += block) {
    const char* at = data + pos;
    // The block's own 128 bytes hold the quotes of starts 0 to 126; start 127's is the next byte.
    const __m256i* aligned = reinterpret_cast<const __m256i*>(at);
    const __m256i quotes =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(_mm256_load_si256(aligned), quote),
                                        _mm256_cmpeq_epi8(_mm256_load_si256(aligned + 1), quote)),
                        _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_load_si256(aligned + 2), quote),
                                        _mm256_cmpeq_epi8(_mm256_load_si256(aligned + 3), quote)));
    if (_mm256_testz_si256(quotes, quotes) && at[block] != pattern[1]) continue;
    const __m256i parts[4] = {candidates(at, lf, first), candidates(at + 32, lf, first),
                              candidates(at + 64, lf, first), candidates(at + 96, lf, first)};
    const __m256i any =
        _mm256_or_si256(_mm256_or_si256(parts[0], parts[1]), _mm256_or_si256(parts[2], parts[3]));
    if (_mm256_testz_si256(any, any)) continue;
    for (size_t part = 0; part < 4; ++part) {
      unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(parts[part]));
      while (mask != 0) {
        const size_t start = pos + part * 32 + static_cast<size_t>(__builtin_ctz(mask));
        if (std::memcmp(data + start, pattern.data(), length) == 0) ++count;
        mask &= mask - 1;
      }
    }
  }
  return pos;
}

// Asked once; machines without AVX2 use memmem alone.
static bool haveAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}
#endif

// Occurrences lying wholly in the block (the pattern is at least 3 bytes: LF and two quotes).
static size_t occurrencesIn(const char* data, size_t size, std::string_view pattern) {
  size_t count = 0;
  size_t pos = 0;
#if defined(__x86_64__)
  // The starts before the first 32-byte boundary on their own, then the screen from there.
  const size_t head = std::min(size, (32 - reinterpret_cast<uintptr_t>(data) % 32) % 32);
  if (haveAvx2() && size - head >= 1024) {
    count = occurrencesFrom(data, std::min(size, head + pattern.size() - 1), 0, pattern);
    pos = head + screenWide(data + head, size - head, pattern, count);
  }
#endif
  return count + occurrencesFrom(data, size, pos, pattern);
}

// Occurrences that start in carry (the bytes just before the block) and end in the block.
static size_t occurrencesAcross(const std::string& carry, std::string_view block,
                                std::string_view pattern) {
  if (carry.find('\n') == std::string::npos) return 0;  // every occurrence starts with one
  std::string window = carry;
  window.append(block.substr(0, std::min(block.size(), pattern.size() - 1)));
  size_t count = 0;
  for (size_t start = 0; start < carry.size(); ++start) {
    if (window[start] == '\n' && start + pattern.size() <= window.size() &&
        window.compare(start, pattern.size(), pattern) == 0) {
      ++count;
    }
  }
  return count;
}

// The last bytes of carry + block that could still start an occurrence.
static void keepTail(std::string& carry, std::string_view block, size_t keep) {
  if (block.size() >= keep) {
    carry.assign(block.substr(block.size() - keep));
    return;
  }
  carry.append(block);
  if (carry.size() > keep) carry.erase(0, carry.size() - keep);
}

uint32_t countAttribute(const std::string& mapPath, const std::string& attribute) {
  return countAttributeAt(workingDirFd, mapPath, attribute);
}

uint32_t countAttributeAt(int dirFd, const std::string& mapName, const std::string& attribute) {
  const std::atomic<bool> never{false};
  return countAttributeUnlessStopped(dirFd, mapName, attribute, never).value_or(0);
}

// stopNow is asked between two reads.
static std::optional<uint32_t> countUnlessStopped(int dirFd, const std::string& mapName,
                                                  const std::string& attribute,
                                                  const std::function<bool()>& stopNow) {
  const std::string pattern = "\n" + quoteText(attribute);
  // A line never holds an LF, so a key with one in it can never start a line.
  if (pattern.find('\n', 1) != std::string::npos) return 0;
  TextFile map = openInputAt(dirFd, mapName, true);
  size_t count = 0;
  bool stopped = false;
  std::string carry = "\n";  // the first line starts like any line after an LF
  for (std::string_view bytes = bufferedBytes(map); !bytes.empty(); bytes = bufferedBytes(map)) {
    count += occurrencesAcross(carry, bytes, pattern);
    count += occurrencesIn(bytes.data(), bytes.size(), pattern);
    keepTail(carry, bytes, pattern.size() - 1);
    skipBytes(map, bytes.size());
    stopped = stopNow();
    if (stopped) break;
  }
  closeFile(map);
  if (stopped) return std::nullopt;
  return static_cast<uint32_t>(count);
}

std::optional<uint32_t> countAttributeUnlessStopped(int dirFd, const std::string& mapName,
                                                    const std::string& attribute,
                                                    const std::atomic<bool>& stop) {
  return countUnlessStopped(dirFd, mapName, attribute,
                            [&] { return stop.load(std::memory_order_relaxed); });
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
static std::vector<std::optional<uint32_t>> countedHereUnlessStopped(
    int dirFd, const std::vector<std::string>& mapPaths, const std::string& attribute,
    const std::function<bool()>& stopWanted, std::vector<std::optional<uint32_t>> counts) {
  bool stopped = stopWanted();
  const auto stopNow = [&] { return stopped = stopped || stopWanted(); };
  for (size_t i = 0; i < mapPaths.size() && !stopped; ++i) {
    counts[i] = countUnlessStopped(dirFd, mapPaths[i], attribute, stopNow);
  }
  return counts;
}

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
    for (size_t i = next++; i < mapPaths.size(); i = next++) {
      counts[i] = countAttributeAt(dirFd, mapPaths[i], attribute);
    }
  };
  std::vector<std::thread> others = startedReaders(helpers - (helpers > 0 ? 1 : 0), countRemaining);
  countRemaining();  // the calling thread is one of the readers
  for (std::thread& other : others) other.join();
  return counts;
}

std::vector<std::optional<uint32_t>> countAttributeInMapsUnlessStopped(
    int dirFd, const std::vector<std::string>& mapPaths, const std::string& attribute,
    const std::function<bool()>& stopWanted, unsigned readers) {
  std::vector<std::optional<uint32_t>> counts(mapPaths.size());
  if (readers == 0) readers = std::max(1u, std::thread::hardware_concurrency());
  const size_t helpers = std::min<size_t>(readers, mapPaths.size());
  std::atomic<bool> stop{false};
  std::atomic<size_t> next{0};
  std::mutex lock;
  std::condition_variable finished;
  size_t running = helpers;
  auto countRemaining = [&] {
    for (size_t i = next++; i < mapPaths.size() && !stop; i = next++) {
      counts[i] = countAttributeUnlessStopped(dirFd, mapPaths[i], attribute, stop);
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
    return countedHereUnlessStopped(dirFd, mapPaths, attribute, stopWanted, std::move(counts));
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
