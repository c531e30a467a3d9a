// Where a file's data lies between its holes: a sparse file of gigabytes of nothing is read only
// where it holds bytes, the holes (all zeros) passed over at once.
#pragma once
#include <cstdint>

struct DataExtent {
  uint64_t start = 0;  // the first byte of data at or after the offset; the file's size when a
                       // hole runs from the offset to its end
  uint64_t end = 0;    // where the next hole (or the end of the file) begins
};

// The data extent of the file open as fd at or after offset (its own offset may move). A file
// system that cannot tell gives all of it as data, up to the largest offset there is.
DataExtent dataExtentFrom(int fd, uint64_t offset);
