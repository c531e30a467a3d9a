#include "app/compile/compile_times.h"

#include <signal.h>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"

TEST(CompileTimesDirTest, PrefersAnAbsoluteXdgStateHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/state", "/home/a", "/x/state/bakeUI"},
      {nullptr, "/home/a", "/home/a/.local/state/bakeUI"},
      {"", "/home/a", "/home/a/.local/state/bakeUI"},
      {"relative/state", "/home/a", "/home/a/.local/state/bakeUI"},  // not a valid base directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(compileTimesDir(c.xdg, c.home), c.expected);
  }
}

// One map is one key however its path was written, and a relative path is taken from workDir.
TEST(CompileTimeKeyTest, IsTheMapsAbsolutePath) {
  const std::pair<const char*, const char*> cases[] = {
      {"levels/a.map", "/game/levels/a.map"},
      {"./levels//a.map", "/game/levels/a.map"},
      {"/elsewhere/b.map", "/elsewhere/b.map"},
      {"../mine/c.map", "/game/../mine/c.map"},  // a link may stand at /game: ".." stays
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(compileTimeKey(path, "/game"), key) << path;
  EXPECT_EQ(compileTimeKey("levels/a.map", ""), "");  // no working directory: no key
  EXPECT_EQ(compileTimeKey("/g/a.map", ""), "/g/a.map");
}

struct CompileTimesTest : ::testing::Test {
  ScratchDir scratch;
  std::string dir = scratch / "state/bakeUI";  // made by the first write
  std::string log = dir + "/compile-times";
};

TEST_F(CompileTimesTest, KeepsEachLevelsLatestTimeAcrossWrites) {
  EXPECT_TRUE(readCompileTimes(dir).entries.empty());  // none yet: nothing known
  ASSERT_TRUE(rememberCompileTimes(dir, {{"/g/a.map", 1200}, {"/g/b.map", 30}}));
  ASSERT_TRUE(rememberCompileTimes(dir, {{"/g/a.map", 900}, {"/g/c.map", 5}, {"/g/c.map", 7}}));
  const CompileTimes times = readCompileTimes(dir);
  ASSERT_EQ(times.entries.size(), 3u);
  EXPECT_EQ(times.ms.at("/g/a.map"), 900u);
  EXPECT_EQ(times.ms.at("/g/b.map"), 30u);
  EXPECT_EQ(times.ms.at("/g/c.map"), 7u);
  EXPECT_EQ(times.entries.front().key, "/g/b.map");  // the oldest first
}

TEST_F(CompileTimesTest, OldEntriesGoBeyondTheBound) {
  std::vector<LevelTime> many;
  for (size_t i = 0; i < mostCompileTimes + 10; ++i) {
    many.push_back({"/g/" + std::to_string(i) + ".map", uint32_t(i)});
  }
  ASSERT_TRUE(rememberCompileTimes(dir, many));
  ASSERT_TRUE(rememberCompileTimes(dir, {{"/g/0.map", 1}}));  // renewed: kept as the newest
  const CompileTimes times = readCompileTimes(dir);
  EXPECT_EQ(times.entries.size(), mostCompileTimes);
  EXPECT_FALSE(times.ms.contains("/g/10.map"));  // the oldest then
  EXPECT_TRUE(times.ms.contains("/g/11.map"));
  EXPECT_EQ(times.entries.back().key, "/g/0.map");
}

// Whatever is at the log's name that is not such a log is ignored, and the next write
// replaces it with a sound one.
TEST_F(CompileTimesTest, AGarbledLogIsIgnoredAndRebuilt) {
  const std::string header = "bakeUI compile times 1\n";
  const std::string cases[] = {
      "",
      std::string("\x7f"
                  "ELF\x02\x01\x01\0\0\0garbage",
                  17),                            // NULs included
      "bakeUI compile times 2\n120\t/g/a.map\n",  // another format
      header + "12x\t/g/a.map\n",
      header + "120 /g/a.map\n",
      header + "120\trelative.map\n",
      header + "\t/g/a.map\n",
      header + "99999999999999999999\t/g/a.map\n",
      header + "999999999\t/g/a.map\n",           // more than a week
      header + "120\t/g/a.map\n130\t/g/a.map\n",  // a key twice
      header + "120\t/g/a.map\n" + std::string(100000, 'x') + "\n",
  };
  for (const std::string& garbage : cases) {
    SCOPED_TRACE(garbage.substr(0, 40));
    std::filesystem::create_directories(dir);
    writeFile(log, garbage);
    EXPECT_TRUE(readCompileTimes(dir).ms.empty());
    ASSERT_TRUE(rememberCompileTimes(dir, {{"/g/b.map", 40}}));
    const CompileTimes rebuilt = readCompileTimes(dir);
    ASSERT_EQ(rebuilt.entries.size(), 1u);
    EXPECT_EQ(rebuilt.ms.at("/g/b.map"), 40u);
  }
}

// A link planted at the log's name is neither read through nor written through.
TEST_F(CompileTimesTest, ALinkAtTheLogIsNotFollowed) {
  std::filesystem::create_directories(dir);
  const std::string target = scratch / "target";
  writeFile(target, "bakeUI compile times 1\n120\t/g/a.map\n");
  ASSERT_EQ(symlink(target.c_str(), log.c_str()), 0);
  EXPECT_TRUE(readCompileTimes(dir).ms.empty());
  ASSERT_TRUE(rememberCompileTimes(dir, {{"/g/b.map", 40}}));
  EXPECT_EQ(readFile(target), "bakeUI compile times 1\n120\t/g/a.map\n");
  EXPECT_EQ(readCompileTimes(dir).ms.size(), 1u);
}

// A name no line can hold is left out rather than spoil the log for every level.
TEST_F(CompileTimesTest, ANameWithALineBreakIsNotKept) {
  ASSERT_TRUE(rememberCompileTimes(dir, {{"/g/two\nlines.map", 10}, {"/g/a.map", 20}}));
  const CompileTimes times = readCompileTimes(dir);
  ASSERT_EQ(times.entries.size(), 1u);
  EXPECT_EQ(times.ms.at("/g/a.map"), 20u);
}

// Killed at any moment of its writes, the log holds one whole version, old or new, and the
// next write leaves nothing of the killed one behind.
TEST_F(CompileTimesTest, AKillDuringAWriteLeavesAWholeLog) {
  std::vector<LevelTime> first, second;
  for (size_t i = 0; i < mostCompileTimes; ++i) {
    const std::string key = "/g/" + std::string(40, 'm') + std::to_string(i) + ".map";
    first.push_back({key, 1});
    second.push_back({key, 2});
  }
  ASSERT_TRUE(rememberCompileTimes(dir, first));
  for (int round = 0; round < 8; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = startChild([&] {
      close(ready[0]);
      for (int n = 0;; ++n) {
        rememberCompileTimes(dir, n % 2 ? first : second);
        if (n == 0 && write(ready[1], "r", 1) != 1) return 3;
      }
    });
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    usleep(useconds_t(1000 + round * 3000));  // somewhere in a later write
    kill(writer, SIGKILL);
    waitStatusOf(writer);
    const CompileTimes times = readCompileTimes(dir);
    ASSERT_EQ(times.entries.size(), mostCompileTimes) << "round " << round;
    const uint32_t ms = times.entries.front().ms;
    for (const LevelTime& entry : times.entries) ASSERT_EQ(entry.ms, ms) << "round " << round;
  }
  ASSERT_TRUE(rememberCompileTimes(dir, {{"/g/a.map", 3}}));
  EXPECT_EQ(dirNames(dir), std::set<std::string>{"compile-times"});
}
