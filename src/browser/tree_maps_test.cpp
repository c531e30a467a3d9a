#include "browser/tree_maps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "browser/level_sets.h"
#include "platform/listing/kept_listing.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/working_dir.h"

struct TreeMapsTest : ::testing::Test {
  SavedWorkingDir savedDir;
  ScratchDir scratch;
  KeptListing listing;

  void SetUp() override {
    ASSERT_EQ(chdir(scratch.path.c_str()), 0);
    for (const char* dir : {"levels/set1/deeper", "levels/set2", "levels/bset", "levels/.hidden"})
      std::filesystem::create_directories(dir);
    for (const char* map : {"levels/b.map", "levels/A.map", "levels/c.map", "levels/set1/x.map",
                            "levels/set1/deeper/y.map", "levels/set1/w.map", "levels/set2/z.map",
                            "levels/bset/v.map", "levels/.hidden/h.map"}) {
      writeFile(map, "{\n}\n");
    }
    writeFile("levels/notes.txt", "");
    // A link back up and a second way into a set: each directory is walked once.
    ASSERT_EQ(symlink("..", "levels/set2/up"), 0);
    ASSERT_EQ(symlink("set1", "levels/set3"), 0);
  }

  // Every map of the walk as filterDir + its path and name.
  std::vector<std::string> walked(const std::string& filterDir, const std::string& namePart) {
    const HeldDir top = holdDirectory(filterDir);
    TreeMaps tree = startTreeMaps(std::make_shared<const HeldDir>(sameDirAgain(top)), namePart,
                                  mapsMatching(listing, filterDir + namePart, top, filterDir));
    std::vector<std::string> paths;
    for (TreeMap map; nextTreeMap(tree, map);) {
      paths.push_back(filterDir + map.in->path + std::string(map.name));
    }
    return paths;
  }
};

// The walk hands out the maps in the very order of the whole tree's list, whatever the part of
// the name typed.
TEST_F(TreeMapsTest, WalksInTheOrderOfTheWholeList) {
  for (const char* namePart : {"", "b", "s", "set1", "none"}) {
    SCOPED_TRACE(namePart);
    EXPECT_EQ(walked("levels/", namePart), mapsUnder("levels/", namePart, false));
  }
  EXPECT_EQ(walked("levels/", "b"),
            (std::vector<std::string>{"levels/b.map", "levels/bset/v.map"}));
}

TEST_F(TreeMapsTest, AMissingTopHasNoMaps) {
  EXPECT_TRUE(walked("gone/", "").empty());
}

// A stop asked while the walk goes from one directory to the next ends it there.
TEST_F(TreeMapsTest, KeepGoingFalseEndsTheWalk) {
  const HeldDir top = holdDirectory("levels/");
  TreeMaps tree = startTreeMaps(std::make_shared<const HeldDir>(sameDirAgain(top)), "",
                                mapsMatching(listing, "levels/", top, "levels/"));
  tree.keepGoing = [] { return false; };
  std::vector<std::string> names;
  for (TreeMap map; nextTreeMap(tree, map);) names.emplace_back(map.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.map", "b.map", "c.map"}));  // the top's own
}
