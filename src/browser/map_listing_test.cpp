/*
 * Checks the selection of maps by filter against real files in a scratch directory. One kept
 * listing serves all filters of a test: the names selected from it must equal those of a fresh
 * listing, in the same order, and changing the filter must not read the directory again.
 */
#include "browser/map_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/listing/kept_listing.h"
#include "testing/file_calls.h"
#include "testing/fresh_listing.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"

struct MapListingTest : testing::Test {
  ScratchDir scratch;
  std::string dir = scratch.path + "/";
  KeptListing listing;
  const FileCallCount calls{dir};
  void SetUp() override { forgetMapListing(listing); }
  void TearDown() override { forgetMapListing(listing); }
};

static std::vector<std::string> namesOf(const MapSelection& maps) {
  std::vector<std::string> names;
  for (size_t i = 0; i < maps.count; ++i) names.emplace_back(selectedMap(maps, i));
  return names;
}

static std::vector<std::string> listedBy(const std::string& pattern) {
  return freshListing(pattern, HiddenFiles::Skip);
}

// Every filter selects from the kept listing what a listing of filter + "*.map" gives.
TEST_F(MapListingTest, FiltersSelectWhatAFreshListingGives) {
  for (const char* name : {"ab.map", "AB2.map", "abc.map", "b.map", "a.map", "ab.m.map", "x.map",
                           "ab.map.map", ".ab.map", "ab.sol"}) {
    writeFile(dir + name, "x");
  }
  // Parts that end like the start of ".map" are the hard ones: "ab.map" begins with "ab.m" but is
  // too short for "ab.m*.map", while "ab.m.map" and "ab.map.map" match.
  for (const char* part : {"", "a", "AB", "ab.", "ab.m", "ab.ma", "ab.map", "ab.map.", "b", "z",
                           "*", "a?", "?b", "*.m", "a*c"}) {
    const std::string filter = dir + part;
    EXPECT_EQ(namesOf(mapsMatching(listing, filter, dir)), listedBy(filter + "*.map")) << part;
  }
}

TEST_F(MapListingTest, TypingInTheSameDirectoryReadsItOnce) {
  writeFile(dir + "hole1.map", "x");
  writeFile(dir + "hole2.map", "x");
  for (const char* part : {"", "h", "ho", "hole2", "hole", ""})
    mapsMatching(listing, dir + part, dir);
  // The first filter costs the one read; the other five, narrower or wider, select from the
  // listing it left.
  EXPECT_EQ(calls.directoryReads(), 1u);
}
