// The line start count as a plain model for tests, and the scanners fed as a file's reads feed
// them: the bytes cut at every LF, each line tested for the key at its start.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mapfile/line_start_scan.h"

namespace line_start_model {

// The rule read literally: a key holding an LF can never begin a line cut at LFs.
inline size_t countByLines(const std::string& bytes, const std::string& key) {
  size_t count = 0;
  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    if (std::string_view(bytes).substr(start, end - start).starts_with(key)) ++count;
    start = end + 1;
  }
  return count;
}

// The bytes fed in reads of readSize, each read starting offset bytes past a 32-byte boundary,
// as a file's buffer may lie.
inline size_t countInReads(const std::string& bytes, const std::string& key, size_t readSize,
                           size_t offset, BlockScanner scan) {
  LineStartCount count = lineStartCountOf(key);
  std::vector<char> buffer(readSize + 64);
  char* at = buffer.data() + (32 - reinterpret_cast<uintptr_t>(buffer.data()) % 32) % 32 + offset;
  for (size_t pos = 0; pos < bytes.size(); pos += readSize) {
    const size_t size = std::min(readSize, bytes.size() - pos);
    std::copy_n(bytes.data() + pos, size, at);
    feedBlock(count, std::string_view(at, size), scan);
  }
  return count.count;
}

}  // namespace line_start_model
