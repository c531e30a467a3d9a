/*
 * Finds the next run of data with two seeks, SEEK_DATA for its start and SEEK_HOLE from there for
 * its end.
 */
#include "platform/files/data_extent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

DataExtent dataExtentFrom(int fd, uint64_t offset) {
  constexpr uint64_t unknownEnd = std::numeric_limits<uint64_t>::max();
  const off_t data = lseek(fd, off_t(offset), SEEK_DATA);
  if (data < 0 && errno == ENXIO) {
    // At the end, or in a hole that runs to it.
    struct stat info;
    const uint64_t size = fstat(fd, &info) == 0 ? uint64_t(info.st_size) : offset;
    // A file now shorter than offset gives an empty extent at offset, so start never falls behind
    // it.
    const uint64_t start = size > offset ? size : offset;
    return DataExtent{start, start};
  }
  if (data < 0) return DataExtent{offset, unknownEnd};
  const off_t hole = lseek(fd, data, SEEK_HOLE);
  return DataExtent{uint64_t(data), hole < 0 ? unknownEnd : uint64_t(hole)};
}
