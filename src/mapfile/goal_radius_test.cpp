#include "mapfile/goal_radius.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <thread>

#include "mapfile/safe_replace.h"
#include "mapfile/text_file.h"
#include "platform/clean_end.h"
#include "testing/child_process.h"
#include "testing/scratch_dir_test.h"

static const std::string oldLine = "\"radius\" \"0.125\"";
static const std::string newLine = "\"radius\" \"0.1375\"";

struct GoalRadiusTest : ScratchDirTest {
  std::string map;

  void SetUp() override {
    ScratchDirTest::SetUp();
    map = dir + "hole01.map";
  }
};

// The rewrite read literally, line by line, into a scratch file.
static std::string upgradedByLines(const std::string& path, const std::string& scratch) {
  TextFile in = openInput(path);
  TextFile out = openOutput(scratch);
  do {
    const std::string line = readLine(in);
    writeLine(out, line == oldLine ? newLine : line);
  } while (!atEnd(in));
  closeFile(in);
  closeFile(out);
  return readFile(scratch);
}

static bool oldLineByLines(const std::string& path) {
  TextFile in = openInput(path);
  bool found = false;
  do {
    found = readLine(in) == oldLine;
  } while (!found && !atEnd(in));
  closeFile(in);
  return found;
}

TEST_F(GoalRadiusTest, DetectsOnlyTheExactLine) {
  struct Case {
    std::string content;
    bool found;
  };
  const Case cases[] = {
      {oldLine + "\n", true},
      {"{\r\n" + oldLine + "\r\n}\r\n", true},
      {"{\n" + oldLine, true},
      {oldLine + "\r", true},
      {"\t" + oldLine + "\n", false},
      {" " + oldLine + "\n", false},
      {oldLine + " \n", false},
      {"\"radius\"  \"0.125\"\n", false},
      {"\"radius\" \"0.1250\"\n", false},
      {"\"radius\" \".125\"\n", false},
      {newLine + "\n", false},
      {"\"radius\" \"0.125\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    writeFile(map, c.content);
    EXPECT_EQ(hasOldGoalRadius(map), c.found) << c.content;
  }
  EXPECT_FALSE(hasOldGoalRadius(dir + "absent.map"));
}

TEST_F(GoalRadiusTest, SecondUpgradeBacksUpTheCurrentMap) {
  writeFile(map, "first\n" + oldLine + "\n");
  rewriteGoalRadii(map);
  ASSERT_EQ(readFile(map + ".bak"), "first\n" + oldLine + "\n");
  // Edited back to the old radius: the older backup must give way, never come back.
  const std::string edited = "second\n" + oldLine + "\n";
  writeFile(map, edited);
  rewriteGoalRadii(map);
  EXPECT_EQ(readFile(map), "second\r\n" + newLine + "\r\n");
  EXPECT_EQ(readFile(map + ".bak"), edited);
  EXPECT_EQ(dirNames(dir), (std::set<std::string>{"hole01.map", "hole01.map.bak"}));
}

TEST_F(GoalRadiusTest, SameResultAsLineByLine) {
  std::mt19937 random(11);
  const std::string pieces[] = {oldLine,
                                oldLine + "\n",
                                oldLine + "\r\n",
                                oldLine + "\r\r\n",
                                "\"radius\" \"0.12",
                                newLine,
                                "\n",
                                "\r",
                                "\r\n",
                                "x",
                                " ",
                                std::string(300, 'y')};
  for (int round = 0; round < 40; ++round) {
    std::string content;
    const size_t size = round < 30 ? 120 : (1 << 20) + random() % 5000;
    while (content.size() < size) content += pieces[random() % std::size(pieces)];
    if (round % 3 == 0) content += oldLine;  // always one at the very end
    writeFile(map, content);
    ASSERT_EQ(hasOldGoalRadius(map), oldLineByLines(map)) << "round " << round;
    const std::string expected = upgradedByLines(map, dir + "expected.txt");
    std::remove((dir + "expected.txt").c_str());
    std::remove((map + ".bak").c_str());
    const bool found = hasOldGoalRadius(map);
    rewriteGoalRadii(map);
    EXPECT_EQ(readFile(map), found ? expected : content) << "round " << round;
    if (found) {
      EXPECT_EQ(readFile(map + ".bak"), content) << "round " << round;
    }
  }
}

TEST_F(GoalRadiusTest, LongLinesStreamThrough) {
  const std::string longLine(6 << 20, 'z');
  const std::string content = longLine + "\r\r\n" + oldLine + "\n" + longLine + "\r\n" + longLine;
  writeFile(map, content);
  rewriteGoalRadii(map);
  EXPECT_TRUE(readFile(map) ==
              longLine + "\r\n" + newLine + "\r\n" + longLine + "\r\n" + longLine + "\r\n");
}

// Starts the upgrade in a child that says yes to everything, and returns its process id.
static pid_t startUpgrade(const std::string& map, rlim_t fileLimit) {
  return startChild([&] {
    if (fileLimit != RLIM_INFINITY) {
      signal(SIGXFSZ, SIG_IGN);
      struct rlimit limit = {fileLimit, fileLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    rewriteGoalRadii(map);
    return 0;
  });
}

static std::string bigOldMap(size_t size = 2u << 20) {
  std::string content;
  for (int i = 0; content.size() < size; ++i) {
    content += i % 50 == 0 ? oldLine + "\n" : "\"origin\" \"" + std::to_string(i) + " 0 0\"\n";
  }
  return content;
}

TEST_F(GoalRadiusTest, FailedWriteLeavesTheMapAsItWas) {
  const std::string content = bigOldMap();
  writeFile(map, content);
  const pid_t child = startUpgrade(map, 1 << 20);
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(readFile(map) == content);
  EXPECT_EQ(dirNames(dir), std::set<std::string>{"hole01.map"});
}

// Killed at random moments over its run: the map holds the old or the new text, the backup the
// old once the new is in place, and no temp file is left but in the moment the new text is
// named for its rename; whatever a kill left (also where temp files have names from the start,
// on file systems without O_TMPFILE), the next upgrade of the map clears.
TEST_F(GoalRadiusTest, KilledUpgradeLeavesOldOrNewMap) {
  const std::string content = bigOldMap();
  writeFile(map, content);
  const std::string expected = upgradedByLines(map, dir + "expected.txt");
  std::remove((dir + "expected.txt").c_str());
  const std::set<std::string> mapAndBackup{"hole01.map", "hole01.map.bak"};
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temp file" : "unnamed temp file");
    useNamedTempFiles(named);
    // How long one whole upgrade takes here, to spread the kills over it.
    writeFile(map, content);
    const auto started = std::chrono::steady_clock::now();
    pid_t child = startUpgrade(map, RLIM_INFINITY);
    ASSERT_GT(child, 0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
    ASSERT_TRUE(readFile(map) == expected);
    std::mt19937 random(3);
    int sawOld = 0, sawNew = 0, leftByKills = 0, killedWhileNamed = 0;
    for (int round = 0; round < 40; ++round) {
      for (const std::string& name : dirNames(dir)) std::remove((dir + name).c_str());
      writeFile(map, content);
      const bool olderBackup = round % 2 == 1;
      if (olderBackup) writeFile(map + ".bak", "older backup\n");
      child = startUpgrade(map, RLIM_INFINITY);
      ASSERT_GT(child, 0);
      usleep(static_cast<useconds_t>(random() % (span + span / 4 + 1)));
      kill(child, SIGKILL);
      ASSERT_EQ(waitpid(child, nullptr, 0), child);
      const std::string now = readFile(map);
      const bool isOld = now == content;
      const bool isNew = now == expected;
      ASSERT_TRUE(isOld || isNew) << "round " << round << ": map holds " << now.size() << " bytes";
      if (isNew) {
        ASSERT_TRUE(readFile(map + ".bak") == content) << "round " << round;
        ++sawNew;
      } else {
        ++sawOld;
        if (!olderBackup) {
          EXPECT_FALSE(dirNames(dir).contains("hole01.map.bak") &&
                       readFile(map + ".bak") != content);
        }
      }
      std::set<std::string> left = dirNames(dir);
      for (const std::string& kept : mapAndBackup) left.erase(kept);
      if (!named && !left.empty()) {
        // An unnamed file gets a name only for its rename over the map (or over an older
        // backup): a kill between the two leaves the whole new map (or the whole old one, the
        // backup's copy) under it, and the map itself still old.
        ++killedWhileNamed;
        EXPECT_EQ(left.size(), 1u) << "round " << round;
        const std::string leftover = readFile(dir + *left.begin());
        EXPECT_TRUE(isOld && (leftover == expected || leftover == content)) << "round " << round;
      }
      if (!named && left.empty()) continue;
      leftByKills += left.empty() ? 0 : 1;
      writeFile(map, content);
      EXPECT_EQ(rewriteGoalRadii(map), UpgradeResult::Upgraded);
      EXPECT_EQ(dirNames(dir), mapAndBackup) << "round " << round;
    }
    useNamedTempFiles(false);
    // Kills all too early or all too late would prove nothing.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    if (named) {
      EXPECT_GT(leftByKills, 0);
    }
    RecordProperty(named ? "namedKilledWithOldMap" : "killedWithOldMap", sawOld);
    RecordProperty(named ? "namedKilledWithNewMap" : "killedWithNewMap", sawNew);
    if (!named) RecordProperty("killedBetweenNameAndRename", killedWhileNamed);
  }
}

// SIGTERM, SIGINT or SIGHUP in the middle of an upgrade end the program with status 0; the map
// holds the old or the new text and the temp file is gone, also where it has a name throughout.
TEST_F(GoalRadiusTest, AnEndingSignalDuringTheUpgradeLeavesNoTempFile) {
  const std::string content = bigOldMap(512u << 10);
  writeFile(map, content);
  const std::string expected = upgradedByLines(map, dir + "expected.txt");
  std::remove((dir + "expected.txt").c_str());
  // How long a child takes from its start to the end of its upgrade, the median of three: one
  // slow run (a sync under load) would push every delay past the upgrade.
  std::vector<long> spans;
  for (int run = 0; run < 3; ++run) {
    for (const std::string& name : dirNames(dir)) std::remove((dir + name).c_str());
    writeFile(map, content);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(childStatus([&] {
                installSignalHandling();
                return rewriteGoalRadii(map) == UpgradeResult::Upgraded ? 0 : 1;
              }),
              0);
    spans.push_back(long(std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::steady_clock::now() - started)
                             .count()));
  }
  std::sort(spans.begin(), spans.end());
  const long span = spans[1];
  // The rounds' delays sweep from none to two spans, in an order that mixes them with the
  // signals and the temp file forms: the first ones end it before the map is replaced, the last
  // ones after.
  constexpr int rounds = 18;
  std::vector<int> steps(rounds);
  std::iota(steps.begin(), steps.end(), 0);
  std::shuffle(steps.begin(), steps.end(), std::mt19937(5));
  int sawOld = 0, sawNew = 0;
  const int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int round = 0; round < rounds; ++round) {
    for (const std::string& name : dirNames(dir)) std::remove((dir + name).c_str());
    writeFile(map, content);
    const bool named = round % 2 == 0;
    const useconds_t delay = useconds_t(2 * span * steps[round] / (rounds - 1));
    const int signal = endingSignals[round % 3];
    const int status = childStatus([&] {
      installSignalHandling();
      useNamedTempFiles(named);
      std::thread([delay, signal] {
        usleep(delay);
        kill(getpid(), signal);
      }).detach();
      rewriteGoalRadii(map);
      pause();  // the ending exits meanwhile
      return 5;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    const std::string now = readFile(map);
    ASSERT_TRUE(now == content || now == expected) << "round " << round;
    (now == content ? sawOld : sawNew) += 1;
    std::set<std::string> left = dirNames(dir);
    left.erase("hole01.map");
    left.erase("hole01.map.bak");
    EXPECT_TRUE(left.empty()) << "round " << round << ": " << *left.begin() << " left";
  }
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}
