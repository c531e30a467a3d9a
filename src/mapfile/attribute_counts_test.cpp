/*
 * Checks that counting maps side by side gives what counting them one at a time gives, for several
 * reader counts, and that a stop leaves only whole counts or none. The fixture builds one list of
 * paths that the comparisons share.
 */
#include "mapfile/attribute_counts.h"

#include <fcntl.h>
#include <unistd.h>

#include "mapfile/attribute_counter.h"
#include "testing/scratch_dir_test.h"

struct AttributeCountsTest : ScratchDirTest {
  std::vector<std::string> paths;

  void SetUp() override {
    ScratchDirTest::SetUp();
    // Maps of different sizes and counts, a missing one and a directory among them.
    for (int i = 0; i < 40; ++i) {
      std::string content;
      for (int line = 0; line < i * 37; ++line) {
        content += line % 3 ? "\"radius\" \"0.2\"\n" : "\"origin\" \"0 0 0\"\n";
      }
      paths.push_back(dir + "hole" + std::to_string(i) + ".map");
      writeFile(paths.back(), content);
    }
    paths.push_back(dir + "absent.map");
    paths.push_back(dir);
  }
};

TEST_F(AttributeCountsTest, SameAsOneByOneWhateverTheReaders) {
  std::vector<uint32_t> oneByOne;
  for (const std::string& path : paths) oneByOne.push_back(countAttribute(path, "radius"));
  // 0 takes the per-core default, 1 leaves the caller alone, and 64 exceeds the 42 paths, so it is
  // capped.
  for (unsigned readers : {0u, 1u, 3u, 64u}) {
    EXPECT_EQ(countAttributeInMaps(paths, "radius", readers), oneByOne) << readers << " readers";
  }
}

TEST_F(AttributeCountsTest, NoMapsNoCounts) {
  EXPECT_TRUE(countAttributeInMaps({}, "radius").empty());
}

TEST_F(AttributeCountsTest, UnstoppedCountsAreTheSameAsOneByOne) {
  std::vector<std::optional<uint32_t>> oneByOne;
  for (const std::string& path : paths) oneByOne.push_back(countAttribute(path, "radius"));
  for (unsigned readers : {0u, 1u, 3u}) {
    EXPECT_EQ(countAttributeInMapsUnlessStopped(
                  AT_FDCWD, paths, "radius", [] { return false; }, readers),
              oneByOne)
        << readers << " readers";
  }
}

// A stop asked after the first look ends a count under way; a map counted is counted whole.
TEST_F(AttributeCountsTest, AStopEndsTheCountsUnderWayAndLeavesTheRestUncounted) {
  const std::string huge = dir + "huge.map";
  writeFile(huge, "");
  // Extends the file to 64 GiB without writing the data, so its count should still be running at
  // the second look.
  ASSERT_EQ(truncate(huge.c_str(), off_t(64) << 30), 0);
  // First in the list, so it is claimed before the others.
  paths.insert(paths.begin(), huge);
  int asked = 0;
  const std::vector<std::optional<uint32_t>> counts = countAttributeInMapsUnlessStopped(
      AT_FDCWD, paths, "radius", [&] { return ++asked > 1; }, 2);
  // Once stop is set the callback is not asked again.
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(counts.size(), paths.size());
  EXPECT_FALSE(counts[0]);
  for (size_t i = 1; i < paths.size(); ++i) {
    // Which other maps were finished depends on timing, so either outcome is accepted.
    if (counts[i]) {
      EXPECT_EQ(*counts[i], countAttribute(paths[i], "radius")) << paths[i];
    }
  }
}
