/*
 * Holds the portable and the AVX2 screens to the same plain rule, over several texts, ranges and
 * batch sizes. startsByRule gives the expected list, and startsByScanner joins the batches of one
 * scanner into a list that must equal it, order included.
 */
#include "mapfile/goal_line_starts.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mapfile/goal_line_starts_avx2.h"

// Every start in [from, end) by the rule itself, one byte at a time.
static std::vector<uint32_t> startsByRule(const std::string& bytes, size_t from, size_t end) {
  std::vector<uint32_t> starts;
  for (size_t i = from; i < end; ++i) {
    if (bytes[i] == '\n' && mayStartKind(bytes[i + 1])) starts.push_back(uint32_t(i + 1));
  }
  return starts;
}

// Every start a scanner gives, called again and again as the upgrade calls it.
static std::vector<uint32_t> startsByScanner(KindStartScanner scan, const std::string& bytes,
                                             size_t from, size_t end, size_t capacity) {
  std::vector<uint32_t> starts, batch(capacity);
  // Ends only because every call moves pos on; a call that finds nothing still passes over what it
  // screened.
  for (size_t pos = from; pos < end;) {
    const size_t found = scan(bytes.data(), pos, end, batch.data(), capacity);
    EXPECT_LE(found, capacity);
    starts.insert(starts.end(), batch.begin(), batch.begin() + ptrdiff_t(found));
  }
  return starts;
}

static std::vector<std::pair<std::string, std::string>> screenInputs() {
  std::string faces, dense, random;
  for (int i = 0; i < 200; ++i) faces += "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) tex 0 0 0 1 1\n";
  // Each round has 8 LFs, 5 of them before a byte that may begin a kind, so small batches fill up
  // again and again.
  for (int i = 0; i < 300; ++i) dense += "\n\"\n{\n}\n \n\t\n(\n\n";
  // The fixed seed gives the same text on every run, so a failure can be repeated.
  std::mt19937 generator(7);
  const char pieces[] = {'\n', '"', '{', '}', ' ', '\t', '(', 'x', '\r'};
  while (random.size() < 5000) random += pieces[generator() % std::size(pieces)];
  return {
      {"brush faces only", faces},
      {"an entity among faces", faces + "{\n\"classname\" \"x\"\n\t\"radius\" \"1\"\n}\n" + faces},
      {"a start on every line", dense},
      {"random bytes of the kinds", random},
      {"LFs only", std::string(700, '\n')},
  };
}

TEST(GoalLineStarts, BothScreensFindEveryStartWhereverTheyBeginAndEnd) {
  for (const auto& [name, text] : screenInputs()) {
    // With end at the text's size, a last LF is tested against this byte; being an LF itself, it
    // adds no start.
    const std::string bytes = text + '\n';  // the readable byte past the end
    const size_t size = text.size();
    // Starts on either side of 32 shift the text against the 32-byte blocks, so an LF and the byte
    // after it also fall in different blocks.
    for (size_t from : {size_t(0), size_t(1), size_t(31), size_t(33)}) {
      for (size_t end : {size, size - 1, size - 31, size / 2 + 5}) {
        const std::vector<uint32_t> expected = startsByRule(bytes, from, end);
        // With room for 1 or 31 the AVX2 scanner never takes a whole block and leaves the work to
        // the portable one. Room for 32 allows another block only while nothing is found, 33 while
        // at most one start is, and 256 lets many blocks share a batch.
        for (size_t capacity : {1, 31, 32, 33, 256}) {
          EXPECT_EQ(startsByScanner(likelyStartsPortable, bytes, from, end, capacity), expected)
              << name << " from " << from << " to " << end << ", room for " << capacity;
          EXPECT_EQ(startsByScanner(likelyStartsAvx2, bytes, from, end, capacity), expected)
              << name << " from " << from << " to " << end << ", room for " << capacity;
        }
      }
    }
  }
}
