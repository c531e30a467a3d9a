/*
 * Drives the three count functions on statuses built in memory, so no map file is needed. Each
 * test starts with its own empty BrowserMemory.
 */
#include "browser/count_memory.h"

#include <gtest/gtest.h>

static FileStatus mapStatus(uint64_t inode, int64_t size = 100, long modifiedNs = 5) {
  FileStatus info;
  info.device = 1;
  info.inode = inode;
  info.size = size;
  info.modified = {1700000000, modifiedNs};
  return info;
}

TEST(CountMemoryTest, ACountHoldsForTheSameMapAndAttributeOnly) {
  BrowserMemory memory;
  rememberMapCount(memory, mapStatus(1), "radius", 7);
  EXPECT_EQ(rememberedMapCount(memory, mapStatus(1), "radius"), 7u);
  EXPECT_FALSE(rememberedMapCount(memory, mapStatus(1), "origin"));
  // One byte more, or below one nanosecond later, makes another key although the inode is the
  // same.
  EXPECT_FALSE(rememberedMapCount(memory, mapStatus(1, 101), "radius"));
  EXPECT_FALSE(rememberedMapCount(memory, mapStatus(1, 100, 6), "radius"));
  EXPECT_FALSE(rememberedMapCount(memory, mapStatus(2), "radius"));
  forgetMapCount(memory, mapStatus(1), "radius");
  EXPECT_FALSE(rememberedMapCount(memory, mapStatus(1), "radius"));
}

// Bounded: the map looked at longest ago gives way, one looked at since stays.
TEST(CountMemoryTest, TheLeastRecentlyUsedGivesWay) {
  BrowserMemory memory;
  rememberMapCount(memory, mapStatus(1000), "radius", 1);
  rememberMapCount(memory, mapStatus(1001), "radius", 2);
  // Adds 254 entries to the two above, which fills the list to 256 with nothing dropped yet;
  // inodes 0 to 253 never meet 1000 or 1001.
  for (uint64_t i = 0; i < rememberedCountLimit - 2; ++i)
    rememberMapCount(memory, mapStatus(i), "radius", 0);
  // This lookup also moves 1000 to the front, which leaves 1001 last, to be dropped by the 257th
  // entry.
  EXPECT_EQ(rememberedMapCount(memory, mapStatus(1000), "radius"), 1u);
  rememberMapCount(memory, mapStatus(5000), "radius", 3);
  EXPECT_EQ(rememberedMapCount(memory, mapStatus(1000), "radius"), 1u);
  EXPECT_FALSE(rememberedMapCount(memory, mapStatus(1001), "radius"));
  EXPECT_EQ(rememberedMapCount(memory, mapStatus(5000), "radius"), 3u);
}
