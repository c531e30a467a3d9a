/*
 * Holds scanPortable and scanAvx2 to one reference count while the same bytes reach them in reads
 * of many sizes. countByLines counts each input of trickyInputs once as whole lines, and both
 * scanners, run through countInReads, must give that number for each read size and offset. The
 * other two tests expect fixed counts, 1 and 0, and so do not lean on the reference.
 */
#include "mapfile/line_start_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "mapfile/line_start_scan_avx2.h"
#include "testing/line_start_model.h"

using line_start_model::countByLines;
using line_start_model::countInReads;

struct ScanCase {
  std::string name;
  std::string bytes;
  // The quotes belong to the key, so a longer attribute name that starts with the same letters is
  // no match.
  std::string key = "\"radius\"";
};

// Every case is long enough for the wide screen to take part in its larger reads.
static std::vector<ScanCase> trickyInputs() {
  const std::string filler(3000, 'x');
  std::string crlf, dense, quotes;
  for (int i = 0; i < 200; ++i) crlf += i % 3 ? "\"radius\" \"1\"\r\n" : "\"origin\" \"0\"\r\n";
  // The longest piece lacks the closing quote, so no line begins with the whole key: each LF and
  // quote is a false start.
  for (int i = 0; i < 400; ++i) dense += "\n\"\n\"r\n\"radiu\n\"radius\n\n";
  for (int i = 0; i < 300; ++i) quotes += "\"\"\"\"\n\"\" 1\n";
  std::string mixed;
  // The fixed seed gives the same pieces in each run, so a failure can be repeated.
  std::mt19937 random(11);
  const std::string pieces[] = {"\"radius\"", "\"radius", "\"", "\n", "\r\n", " ", "xxxxxxxxxxxx"};
  while (mixed.size() < 20000) mixed += pieces[random() % std::size(pieces)];
  return {
      {"key first in the file", "\"radius\" 1\n" + filler + "\n\"radius\"\n"},
      {"CR LF lines", crlf},
      {"last line without a line end", filler + "\n\"radius\""},
      {"key cut short at the end", filler + "\n\"radiu"},
      {"key with nothing before its LF", std::string(3000, '\n') + "\"radius\""},
      {"many LFs and quotes, few keys", dense},
      {"an empty attribute among quotes", quotes, "\"\""},
      {"a one-letter attribute", filler + "\n\"r\" 1\n\"rr\"\n" + filler + "\n\"r\"", "\"r\""},
      {"a key longer than a read", filler + "\n\"" + std::string(300, 'k') + "\"\n" + filler,
       "\"" + std::string(300, 'k') + "\""},
      {"random pieces", mixed},
  };
}

TEST(LineStartScan, BothScannersCountTheLinesWhateverTheReads) {
  for (const ScanCase& c : trickyInputs()) {
    const size_t expected = countByLines(c.bytes, c.key);
    // Sizes at and next to 32 and 128; reads of 1 split each key, and 65536 is more than any input
    // holds.
    for (size_t readSize : {1, 3, 31, 32, 33, 128, 129, 1024, 1500, 4096, 1 << 16}) {
      for (size_t offset : {0, 1, 17, 31}) {
        EXPECT_EQ(countInReads(c.bytes, c.key, readSize, offset, scanPortable), expected)
            << c.name << ", reads of " << readSize << " at " << offset;
        EXPECT_EQ(countInReads(c.bytes, c.key, readSize, offset, scanAvx2), expected)
            << c.name << ", reads of " << readSize << " at " << offset;
      }
    }
  }
}

// The wide screen looks at 128 starts at a time: a key's LF may end one block and its quote
// begin the next, or lie in the bytes before the first aligned block.
TEST(LineStartScan, OneKeyAtEveryOffsetOfAScreenedBlock) {
  for (size_t at = 0; at < 160; ++at) {
    const std::string bytes =
        std::string(2048 + at, 'x') + "\n\"radius\" \"1\"\n" + std::string(2048, 'x');
    for (size_t offset : {0, 5}) {
      EXPECT_EQ(countInReads(bytes, "\"radius\"", bytes.size(), offset, scanPortable), 1u) << at;
      EXPECT_EQ(countInReads(bytes, "\"radius\"", bytes.size(), offset, scanAvx2), 1u) << at;
    }
  }
}

TEST(LineStartScan, AKeyHoldingALineEndNeverStartsALine) {
  // The key's bytes stand at the start and again after an LF, but the LF inside them ends the
  // line, so no line can begin with the whole key.
  const std::string bytes = "\"a\nb\"\n\"a\nb\"";
  EXPECT_EQ(countInReads(bytes, "\"a\nb\"", bytes.size(), 0, scanPortable), 0u);
  EXPECT_EQ(countInReads(bytes, "\"a\nb\"", bytes.size(), 0, scanAvx2), 0u);
}
