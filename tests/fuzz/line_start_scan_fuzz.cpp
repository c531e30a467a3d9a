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
#include "testing/line_start_model.h"

using line_start_model::countByLines;
using line_start_model::countInReads;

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
