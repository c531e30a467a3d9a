// The set rows and the whole-tree walk: deep maps, links to sets, loops, every name of a huge
// directory read, counts kept while nothing changes, the stop, and the outdated rule of the rows.
#include "browser/level_sets.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "testing/browser_test.h"

struct LevelSetsTest : BrowserTest {
  time_t mapTime = time(nullptr) - 3600;
  SetMemory& sets = *memory.sets;

  // A map at path and, when compiledAt is not 0, its compiled level then.
  void level(const std::string& path, time_t compiledAt = 0) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    writeFile(path, "{\n}\n", mapTime);
    if (compiledAt != 0) writeFile(path.substr(0, path.size() - 4) + ".sol", "SOL\n", compiledAt);
  }
  SetRows rowsOf(const std::string& filterDir, const std::string& namePart = "",
                 size_t selected = 1, size_t room = 25, const PassHooks& hooks = {}) {
    return levelSetsIn(sets, holdDirectory(filterDir), namePart, selected, room, hooks);
  }
  static std::vector<std::string> described(const SetRows& rows) {
    std::vector<std::string> lines;
    for (const LevelSet& set : rows.sets) {
      lines.push_back(set.name + " " + std::to_string(set.maps) + " " +
                      std::to_string(set.toCompile) + (set.partly ? " partly" : ""));
    }
    return lines;
  }
};

TEST_F(LevelSetsTest, ASetCountsEveryMapUnderItHoweverDeep) {
  level("levels/easy/a.map", mapTime + 60);
  level("levels/easy/extra/b.map", mapTime + 60);
  level("levels/easy/extra/more/c.map", mapTime - 60);  // outdated, two folders down
  level("levels/deep/x/y/z/d.map");                     // only maps far below
  std::filesystem::create_directories("levels/empty/x/y");
  const SetRows rows = rowsOf("levels/");
  EXPECT_EQ(described(rows), (std::vector<std::string>{"deep 1 1", "easy 3 1"}));
  EXPECT_EQ(rows.total, 2u);
}

// A link to a directory is a set; a link that loops back is walked once, a link to a file or
// to nothing is no set.
TEST_F(LevelSetsTest, LinksToDirectoriesAreSetsAndALoopIsWalkedOnce) {
  level("store/own/a.map", mapTime + 60);
  level("store/own/b.map");
  level("levels/plain/c.map", mapTime + 60);
  ASSERT_EQ(symlink("../store/own", "levels/linked"), 0);
  ASSERT_EQ(symlink("..", "levels/plain/up"), 0);  // a loop back to levels/
  ASSERT_EQ(symlink("../store/own/a.map", "levels/file"), 0);
  ASSERT_EQ(symlink("nowhere", "levels/dangling"), 0);
  EXPECT_EQ(described(rowsOf("levels/")),
            (std::vector<std::string>{"linked 2 1", "plain 3 1"}));  // plain/up/linked too
  EXPECT_EQ(mapsUnder("levels/", "", true),
            (std::vector<std::string>{"levels/linked/b.map"}));  // one walk of the loop
  EXPECT_EQ(mapsUnder("levels/", "", false),
            (std::vector<std::string>{"levels/linked/a.map", "levels/linked/b.map",
                                      "levels/plain/c.map"}));
}

// Another user's link to a directory of someone else is not followed, as anywhere else.
TEST_F(LevelSetsTest, AnotherUsersLinkToSomeoneElsesDirectoryIsNoSet) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give the link another owner";
  level("store/own/a.map");
  std::filesystem::create_directory("levels");
  ASSERT_EQ(symlink("../store/own", "levels/planted"), 0);
  ASSERT_EQ(lchown("levels/planted", 65534, 65534), 0);
  EXPECT_TRUE(rowsOf("levels/").sets.empty());
  EXPECT_TRUE(mapsUnder("levels/", "", false).empty());
}

// Every name is read: a set past the first ten thousand entries is found and counted.
TEST_F(LevelSetsTest, EveryNameOfAHugeDirectoryIsRead) {
  constexpr int count = 12000;
  ASSERT_EQ(mkdir("levels", 0755), 0);
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "levels/set%06d", i);
    ASSERT_EQ(mkdir(name, 0755), 0);
    writeFile(std::string(name) + "/a.map", "{\n}\n");
  }
  const SetRows all = rowsOf("levels/");
  EXPECT_EQ(all.total, size_t(count));
  EXPECT_EQ(all.sets.size(), 25u);
  EXPECT_EQ(described(rowsOf("levels/", "set011999")), std::vector<std::string>{"set011999 1 1"});
  const SetRows last = rowsOf("levels/", "", count, 25);  // the span ends on the selection
  EXPECT_EQ(last.first, size_t(count - 24));
  ASSERT_EQ(last.sets.size(), 25u);
  EXPECT_EQ(last.sets.back().name, "set011999");
}

// Counts are kept while the set's directories and the watch on them show no change: the next
// pass dates no map, and a map saved in place, a map made deep below or a compile is seen.
TEST_F(LevelSetsTest, CountsAreKeptUntilSomethingInTheSetChanges) {
  level("levels/a/one.map", mapTime + 60);
  level("levels/a/sub/two.map", mapTime + 60);
  level("levels/b/three.map");
  EXPECT_EQ(described(rowsOf("levels/")), (std::vector<std::string>{"a 2 0", "b 1 1"}));
  const uint64_t dated = sets.mapsDated;
  EXPECT_EQ(described(rowsOf("levels/")), (std::vector<std::string>{"a 2 0", "b 1 1"}));
  EXPECT_EQ(sets.mapsDated, dated);  // nothing dated again

  setFileTime("levels/a/sub/two.map", mapTime + 120);  // saved in place, deep in a
  EXPECT_EQ(described(rowsOf("levels/")), (std::vector<std::string>{"a 2 1", "b 1 1"}));
  EXPECT_EQ(sets.mapsDated, dated + 2);  // a again, b kept

  writeFile("levels/b/three.sol", "SOL\n", mapTime + 60);  // compiled
  level("levels/a/sub/deeper/four.map", mapTime + 60);
  EXPECT_EQ(described(rowsOf("levels/")), (std::vector<std::string>{"a 3 1", "b 1 0"}));
}

// A set's dates are read for its first maps only; the rest still count as maps.
TEST_F(LevelSetsTest, OnlyTheFirstMapsOfABigSetAreDated) {
  std::filesystem::create_directories("levels/big");
  for (int i = 0; i < 2100; ++i) writeFile("levels/big/m" + std::to_string(i) + ".map", "{\n}\n");
  const SetRows rows = rowsOf("levels/");
  ASSERT_EQ(rows.sets.size(), 1u);
  EXPECT_EQ(rows.sets[0].maps, 2100u);
  EXPECT_EQ(rows.sets[0].toCompile, 2000u);
  EXPECT_TRUE(rows.sets[0].partly);
}

static bool alwaysStop() {
  return true;
}

TEST_F(LevelSetsTest, AStopEndsTheReadingWithWhatWasFound) {
  for (int i = 0; i < 200; ++i) level("levels/s" + std::to_string(1000 + i) + "/a.map");
  const SetRows stopped = rowsOf("levels/", "", 1, 25, {alwaysStop, nullptr});
  EXPECT_TRUE(stopped.stopped);
  EXPECT_LT(stopped.total, 200u);
  const SetRows whole = rowsOf("levels/");  // what was found is kept, the rest read now
  EXPECT_FALSE(whole.stopped);
  EXPECT_EQ(whole.total, 200u);
}

// The outdated rule of the rows, for F8, --compile and F7: within one second the full times
// decide, so a map saved 0.8 s after its compile is outdated.
TEST_F(LevelSetsTest, NeedsCompileDecidesToTheNanosecond) {
  const struct {
    const char* what;
    long mapNs;
    long compiledNs;
    bool compiled;
    bool needs;
  } cases[] = {
      {"saved 0.8 s after its compile, in the same second", 900000000, 100000000, true, true},
      {"compiled after it, in the same second", 100000000, 900000000, true, false},
      {"the very same time", 500000000, 500000000, true, false},
      {"never compiled", 0, 0, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("lv.sol");
    writeFile("lv.map", "{\n}\n", mapTime, c.mapNs);
    if (c.compiled) writeFile("lv.sol", "SOL\n", mapTime, c.compiledNs);
    EXPECT_EQ(levelNeedsCompile("lv.map"), c.needs);
    EXPECT_EQ(mapsUnder("", "lv", true).size(), c.needs ? 1u : 0u);
  }
}
