#include "mapfile/goal_line_starts_avx2.h"

#include "mapfile/goal_line_starts.h"

#if defined(__x86_64__)
#include <immintrin.h>

// The bytes after each of 32 LFs compared with every byte a kind may begin with at once.
__attribute__((target("avx2"))) static size_t screenWide(const char* data, size_t& pos, size_t end,
                                                         uint32_t* starts, size_t capacity) {
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i quote = _mm256_set1_epi8('"');
  const __m256i open = _mm256_set1_epi8('{');
  const __m256i close = _mm256_set1_epi8('}');
  const __m256i space = _mm256_set1_epi8(' ');
  const __m256i tab = _mm256_set1_epi8('\t');
  size_t found = 0;
  // Each block of 32 LFs may give 32 starts; the data holds a readable byte past end.
  while (pos + 32 <= end && found + 32 <= capacity) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + 1));
    const __m256i likely = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(next, quote), _mm256_cmpeq_epi8(next, open)),
        _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(next, close), _mm256_cmpeq_epi8(next, space)),
            _mm256_cmpeq_epi8(next, tab)));
    unsigned mask =
        unsigned(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(here, lf), likely)));
    while (mask != 0) {
      starts[found++] = uint32_t(pos + size_t(__builtin_ctz(mask)) + 1);
      mask &= mask - 1;
    }
    pos += 32;
  }
  return found;
}

size_t likelyStartsAvx2(const char* data, size_t& pos, size_t end, uint32_t* starts,
                        size_t capacity) {
  if (!avx2Available()) return likelyStartsPortable(data, pos, end, starts, capacity);
  const size_t found = screenWide(data, pos, end, starts, capacity);
  // Where the rest is shorter than a block, or the room than a block's starts.
  if (found != 0) return found;
  return likelyStartsPortable(data, pos, end, starts, capacity);
}

#else

size_t likelyStartsAvx2(const char* data, size_t& pos, size_t end, uint32_t* starts,
                        size_t capacity) {
  return likelyStartsPortable(data, pos, end, starts, capacity);
}

#endif
