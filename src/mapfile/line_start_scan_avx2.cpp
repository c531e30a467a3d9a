#include "mapfile/line_start_scan_avx2.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "mapfile/line_start_scan.h"

#if defined(__x86_64__)
#include <immintrin.h>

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

size_t scanAvx2(const char* data, size_t size, std::string_view pattern) {
  // The starts before the first 32-byte boundary on their own, then the screen from there; a
  // small block is not worth the screen's set-up.
  const size_t head = std::min(size, (32 - reinterpret_cast<uintptr_t>(data) % 32) % 32);
  if (size - head < 1024) return scanPortable(data, size, pattern);
  size_t count = occurrencesFrom(data, std::min(size, head + pattern.size() - 1), 0, pattern);
  const size_t pos = head + screenWide(data + head, size - head, pattern, count);
  return count + occurrencesFrom(data, size, pos, pattern);
}

#else

bool avx2Available() {
  return false;
}

size_t scanAvx2(const char* data, size_t size, std::string_view pattern) {
  return scanPortable(data, size, pattern);
}

#endif
