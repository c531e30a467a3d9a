#include "mapfile/attribute_counts.h"

#include <algorithm>
#include <atomic>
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
    for (size_t i = next++; i < mapPaths.size(); i = next++) {
      counts[i] = countAttributeAt(dirFd, mapPaths[i], attribute);
    }
  };
  std::vector<std::thread> others;
  for (size_t i = 1; i < helpers; ++i) others.emplace_back(countRemaining);
  countRemaining();  // the calling thread is one of the readers
  for (std::thread& other : others) other.join();
  return counts;
}
