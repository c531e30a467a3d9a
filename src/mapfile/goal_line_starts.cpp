/*
 * Looks at each LF together with the byte after it, and gives the position of that byte when it
 * may begin a kind: "\n{" at 0 gives 1. A first line with no LF before it is therefore not found.
 */
#include "mapfile/goal_line_starts.h"

#include "mapfile/goal_line_starts_avx2.h"

bool mayStartKind(char c) {
  return c == '"' || c == '{' || c == '}' || c == ' ' || c == '\t';
}

size_t likelyStartsPortable(const char* data, size_t& pos, size_t end, uint32_t* starts,
                            size_t capacity) {
  size_t found = 0;
  // When the room runs out, pos stands just past the last LF used, so the next call neither
  // repeats nor skips a start.
  for (; pos < end && found < capacity; ++pos) {
    if (data[pos] == '\n' && mayStartKind(data[pos + 1])) starts[found++] = uint32_t(pos + 1);
  }
  return found;
}

size_t likelyStarts(const char* data, size_t& pos, size_t end, uint32_t* starts, size_t capacity) {
  static const KindStartScanner scan = avx2Available() ? likelyStartsAvx2 : likelyStartsPortable;
  return scan(data, pos, end, starts, capacity);
}
