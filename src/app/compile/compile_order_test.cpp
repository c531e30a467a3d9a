#include "app/compile/compile_order.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/working_dir.h"

using Known = std::optional<uint32_t>;

TEST(LongestFirstTest, StartsTheLongestFirst) {
  struct Case {
    const char* what;
    std::vector<Known> knownMs;
    std::vector<int64_t> bytes;
    std::vector<size_t> order;
  };
  const Case cases[] = {
      {"all timed: by time, not size", {100, 4000, 20}, {9000, 10, 500}, {1, 0, 2}},
      {"ties keep list order", {50, 70, 50, 70}, {1, 1, 1, 1}, {1, 3, 0, 2}},
      {"none timed: by size", {{}, {}, {}}, {300, 90000, 4000}, {1, 2, 0}},
      // At the timed map's rate (1 ms a byte): 5,000 bytes come before 1,000 ms, 10 after.
      {"never timed: size at the timed ones' rate", {{}, 1000, {}}, {5000, 1000, 10}, {0, 1, 2}},
      {"a big never-timed map before short timed ones",
       {3, {}, 2},
       {3000, 200000, 1000},
       {1, 0, 2}},
      // Timed maps with no bytes give no rate: the never-timed ones are expected to be quick.
      {"timed maps of no size", {{}, 10}, {5000, 0}, {1, 0}},
      {"unreadable sizes count as empty", {{}, {}}, {-1, 2}, {1, 0}},
      {"nothing", {}, {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(longestFirst(c.knownMs, c.bytes), c.order) << c.what;
}

struct StartOrderTest : ::testing::Test {
  SavedWorkingDir savedDir;
  ScratchDir scratch;
  HeldDir here;
  CompilePlan plan;
  CompileTimes times;
  void SetUp() override {
    ASSERT_EQ(chdir(scratch.path.c_str()), 0);
    here = holdDirectory("");
    // Sizes grow down the list; the last one, through its path alone, is the biggest.
    const std::pair<const char*, size_t> maps[] = {{"a.map", 10}, {"b.map", 500}, {"c.map", 900}};
    for (const auto& [name, size] : maps) {
      writeFile(name, std::string(size, '{'));
      plan.maps.push_back({name, name, &here, uint32_t(plan.maps.size() + 1)});
    }
    std::filesystem::create_directory("sub");
    writeFile("sub/d.map", std::string(2000, '{'));
    plan.maps.push_back({"sub/d.map", "d.map", nullptr, 0});
  }
  std::vector<const PlannedCompile*> maps() const {
    std::vector<const PlannedCompile*> all;
    for (const PlannedCompile& map : plan.maps) all.push_back(&map);
    return all;
  }
  void know(const std::string& path, uint32_t ms) {
    const std::string key = compileTimeKey(path, scratch.path);
    times.entries.push_back({key, ms});
    times.ms[key] = ms;
  }
};

TEST_F(StartOrderTest, OneAtATimeKeepsListOrder) {
  know("a.map", 9000);
  plan.jobs = 1;
  EXPECT_EQ(startOrder(maps(), plan.jobs, times, scratch.path), (std::vector<size_t>{0, 1, 2, 3}));
}

TEST_F(StartOrderTest, SeveralAtOnceGoByTimeThenSize) {
  plan.jobs = 4;
  EXPECT_EQ(startOrder(maps(), plan.jobs, times, scratch.path), (std::vector<size_t>{3, 2, 1, 0}));
  // a.map took long last time, found by its key whichever way its path is written; at the
  // timed maps' rate (9,100 ms for 910 bytes) d.map's 2,000 bytes come first, b.map's 500 next.
  know("./a.map", 9000);
  know("c.map", 100);
  EXPECT_EQ(startOrder(maps(), plan.jobs, times, scratch.path), (std::vector<size_t>{3, 0, 1, 2}));
}
