// Any bytes, key and reads through both line start scanners: each counts what a plain split of
// the bytes at LF gives, however the reads cut them and wherever a read lies in memory.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "mapfile/line_start_scan.h"
#include "mapfile/line_start_scan_avx2.h"

static size_t countByLines(const std::string& bytes, const std::string& key) {
  if (key.find('\n') != std::string::npos) return 0;
  size_t count = 0;
  for (size_t start = 0; start <= bytes.size();) {
    const size_t end = std::min(bytes.find('\n', start), bytes.size());
    if (std::string_view(bytes).substr(start, end - start).starts_with(key)) ++count;
    start = end + 1;
  }
  return count;
}

static size_t countInReads(const std::string& bytes, const std::string& key, size_t readSize,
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // Quoted as the count quotes an attribute: the scanners take keys of at least two bytes.
  const std::string key = "\"" + input.ConsumeRandomLengthString(12) + "\"";
  const size_t readSize = input.ConsumeIntegralInRange<size_t>(1, 8192);
  const size_t offset = input.ConsumeIntegralInRange<size_t>(0, 31);
  const std::string bytes = input.ConsumeRemainingBytesAsString();
  const size_t expected = countByLines(bytes, key);
  fuzzCheck(countInReads(bytes, key, readSize, offset, scanPortable) == expected,
            "the portable scanner counts the lines that begin with the key");
  fuzzCheck(countInReads(bytes, key, readSize, offset, scanAvx2) == expected,
            "the AVX2 scanner counts as the portable one does");
  return 0;
}
