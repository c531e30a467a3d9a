/*
 * Counts a key's line starts over a file's blocks, splitting each block's matches into two groups
 * that never overlap. Those begun in the carried bytes are counted here, and those wholly inside
 * the block are left to the scanner passed in. Blocks must come in file order, with one count
 * object for each file.
 */
#include "mapfile/line_start_scan.h"

#include <cstring>

size_t occurrencesFrom(const char* data, size_t size, size_t pos, std::string_view pattern) {
  size_t count = 0;
  while (pos + pattern.size() <= size) {
    const void* found = memmem(data + pos, size - pos, pattern.data(), pattern.size());
    if (found == nullptr) break;
    ++count;
    // The match is turned back into an offset from data, and the search resumes one byte after its
    // start.
    pos = static_cast<const char*>(found) - data + 1;
  }
  return count;
}

size_t scanPortable(const char* data, size_t size, std::string_view pattern) {
  return occurrencesFrom(data, size, 0, pattern);
}

// Occurrences that start in carry (the bytes just before the block) and end in the block.
static size_t occurrencesAcross(const std::string& carry, std::string_view block,
                                std::string_view pattern) {
  if (carry.find('\n') == std::string::npos) return 0;  // every occurrence starts with one
  std::string window = carry;
  // A start in the carry uses at least one byte of it, so the block adds at most the pattern's
  // length less one.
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
  // Short blocks pile up in the carry: for the key "abc", blocks "a" and "b" leave LF + "ab",
  // which a "c" then completes.
  carry.append(block);
  if (carry.size() > keep) carry.erase(0, carry.size() - keep);
}

LineStartCount lineStartCountOf(std::string_view key) {
  LineStartCount count;
  if (key.find('\n') == std::string_view::npos) count.pattern = "\n" + std::string(key);
  return count;
}

void feedBlock(LineStartCount& count, std::string_view block, BlockScanner scan) {
  if (count.pattern.empty()) return;
  count.count += occurrencesAcross(count.carry, block, count.pattern);
  count.count += scan(block.data(), block.size(), count.pattern);
  keepTail(count.carry, block, count.pattern.size() - 1);
}
