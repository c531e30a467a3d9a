// Finding the lines that begin with a key in bytes read block by block: a line starts with the
// key exactly where an LF is followed by it, or at the file's start, so the count is the number
// of times LF + key occurs in the bytes preceded by one more LF. Lines are never assembled, and
// only the last few bytes of a block are carried to the next.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Occurrences of pattern (LF + key, at least 3 bytes) that lie wholly in the block.
using BlockScanner = size_t (*)(const char* data, size_t size, std::string_view pattern);

// The portable scanner, the reference every faster one must agree with.
size_t scanPortable(const char* data, size_t size, std::string_view pattern);
// Occurrences of pattern that start at pos or later, found one by one.
size_t occurrencesFrom(const char* data, size_t size, size_t pos, std::string_view pattern);

// One file's count under way.
struct LineStartCount {
  std::string pattern;       // LF + key
  std::string carry = "\n";  // the first line starts like any line after an LF
  size_t count = 0;
};

// A count of the lines beginning with key. A line never holds an LF, so a key with one in it
// never starts a line: its pattern is empty and nothing fed is counted.
LineStartCount lineStartCountOf(std::string_view key);
// Adds the occurrences that end in this block, and carries its last bytes on to the next.
void feedBlock(LineStartCount& count, std::string_view block, BlockScanner scan);
