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
#include "platform/files/dir_names.h"
#include "platform/process/clean_end.h"
#include "testing/child_process.h"
#include "testing/goal_model.h"
#include "testing/scratch_dir_test.h"

using goal_model::goalClass;
using goal_model::newLine;
using goal_model::oldLine;

struct GoalRadiusTest : ScratchDirTest {
  std::string map;

  void SetUp() override {
    ScratchDirTest::SetUp();
    map = dir + "hole01.map";
  }
};

// A goal entity around the lines given, in the line ends given.
static std::string goalEntity(const std::string& lines, const std::string& end = "\n") {
  return "{" + end + goalClass + end + lines + "}" + end;
}

static std::string upgradedByModel(const std::string& path) {
  return goal_model::upgraded(readFile(path));
}

TEST_F(GoalRadiusTest, DetectsOnlyTheExactLine) {
  struct Case {
    std::string radiusLines;
    bool found;
  };
  const Case cases[] = {
      {oldLine + "\n", true},
      {oldLine + "\r\n", true},
      {oldLine + "\r\r\n", true},
      {"\t" + oldLine + "\n", false},
      {" " + oldLine + "\n", false},
      {oldLine + " \n", false},
      {oldLine + "\r\r\r\n", false},
      {"\"radius\"  \"0.125\"\n", false},
      {"\"radius\" \"0.1250\"\n", false},
      {"\"radius\" \".125\"\n", false},
      {newLine + "\n", false},
      {"\"radius\" \"0.125\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    writeFile(map, goalEntity(c.radiusLines));
    EXPECT_EQ(hasOldGoalRadius(map), c.found) << c.radiusLines;
  }
  for (const std::string& unclosed :
       {"{\n" + goalClass + "\n" + oldLine, "{\n" + goalClass + "\n" + oldLine + "\r"}) {
    writeFile(map, unclosed);
    EXPECT_TRUE(hasOldGoalRadius(map)) << unclosed;
  }
  writeFile(map, "");
  EXPECT_FALSE(hasOldGoalRadius(map));
  EXPECT_FALSE(hasOldGoalRadius(dir + "absent.map"));
}

// Maps as the game's authors write them: the radius is a goal's only inside a goal entity.
TEST_F(GoalRadiusTest, OnlyGoalEntitiesHaveOldGoalRadii) {
  const std::string teleporter =
      "{\n\"classname\" \"target_teleporter\"\n\"target\" \"t1\"\n" + oldLine + "\n}\n";
  const std::string switchEntity =
      "{\n\"classname\" \"info_null\"\n" + oldLine + "\n\"timer\" \"3\"\n}\n";
  const std::string newGoal = goalEntity(newLine + "\n");
  const std::string brushes = "{\n( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) mtrl/turf 0 0 0 1 1\n}\n";
  struct Case {
    const char* what;
    std::string map;
    std::vector<int> upgradedLines;  // 0-based lines that get the new radius
  };
  const Case cases[] = {
      {"goal, classname first", goalEntity(oldLine + "\n"), {2}},
      {"goal, classname last",
       "{\n\"origin\" \"0 0 0\"\n" + oldLine + "\n" + goalClass + "\n}\n",
       {2}},
      {"teleporter", teleporter, {}},
      {"switch", switchEntity, {}},
      {"goal with the new radius, teleporter with the old", newGoal + teleporter, {}},
      {"teleporter, then a goal", teleporter + goalEntity(oldLine + "\n"), {7}},
      {"radius inside a brush of a goal", "{\n" + goalClass + "\n{\n" + oldLine + "\n}\n}\n", {}},
      {"brushes around the goal's radius",
       "{\n" + brushes + oldLine + "\n" + brushes + goalClass + "\n}\n",
       {4}},
      {"braces in comments",
       "// {\n{\n// }\n\"classname\" \"target_teleporter\"\n// } {\n" + oldLine + "\n}\n// {\n{\n" +
           goalClass + "\n}\n",
       {}},
      {"comment braces inside a goal",
       "{\n// }\n" + oldLine + "\n// {\n" + goalClass + "\n}\n",
       {2}},
      {"indented braces", "  {\t\n" + goalClass + "\n\t{\n}\n" + oldLine + "\n }\n", {4}},
      {"outside any entity", oldLine + "\n" + goalClass + "\n", {}},
      {"a stray close brace first", "}\n" + goalEntity(oldLine + "\n"), {3}},
      {"classname of the entity before", goalEntity("") + "{\n" + oldLine + "\n}\n", {}},
      {"a second classname line after a teleporter's",
       "{\n\"classname\" \"target_teleporter\"\n" + oldLine + "\n" + goalClass + "\n}\n",
       {}},
      {"a goal's classname line, then another",
       "{\n" + oldLine + "\n" + goalClass + "\n\"classname\" \"x\"\n}\n",
       {1}},
      {"two radii, classname between",
       "{\r\n" + oldLine + "\r\n" + goalClass + "\r\n" + oldLine + "\n}\r\n",
       {1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((map + ".bak").c_str());
    writeFile(map, c.map);
    std::string expected;
    int index = 0;
    for (const goal_model::Line& line : goal_model::linesOf(c.map)) {
      const bool upgraded = std::find(c.upgradedLines.begin(), c.upgradedLines.end(), index++) !=
                            c.upgradedLines.end();
      if (upgraded) {
        ASSERT_EQ(line.content, oldLine);
      }
      expected += (upgraded ? newLine : line.content) + line.end;
    }
    EXPECT_EQ(goal_model::upgraded(c.map), expected);
    EXPECT_EQ(hasOldGoalRadius(map), !c.upgradedLines.empty());
    EXPECT_EQ(rewriteGoalRadii(map),
              c.upgradedLines.empty() ? UpgradeResult::NotNeeded : UpgradeResult::Upgraded);
    EXPECT_EQ(readFile(map), expected);
  }
}

// LF stays LF and CR LF stays CR LF, line by line, and a last line keeps having no line end: a
// one-line change is a one-line diff.
TEST_F(GoalRadiusTest, KeepsTheLineEndsOfTheMap) {
  const std::string lf = goalEntity("\"origin\" \"0 0 0\"\n" + oldLine + "\n");
  writeFile(map, lf);
  rewriteGoalRadii(map);
  EXPECT_EQ(readFile(map), goalEntity("\"origin\" \"0 0 0\"\n" + newLine + "\n"));
  const std::string crlf = goalEntity(oldLine + "\r\n", "\r\n");
  writeFile(map, crlf);
  rewriteGoalRadii(map);
  EXPECT_EQ(readFile(map), goalEntity(newLine + "\r\n", "\r\n"));
  const std::string mixed = "{\r\n" + goalClass + "\n" + oldLine + "\r\r\n}";
  writeFile(map, mixed);
  rewriteGoalRadii(map);
  EXPECT_EQ(readFile(map), "{\r\n" + goalClass + "\n" + newLine + "\r\r\n}");
  writeFile(map, "{\n" + goalClass + "\n" + oldLine + "\r");
  rewriteGoalRadii(map);
  EXPECT_EQ(readFile(map), "{\n" + goalClass + "\n" + newLine + "\r");
}

TEST_F(GoalRadiusTest, SecondUpgradeBacksUpTheCurrentMap) {
  writeFile(map, goalEntity("first\n" + oldLine + "\n"));
  rewriteGoalRadii(map);
  ASSERT_EQ(readFile(map + ".bak"), goalEntity("first\n" + oldLine + "\n"));
  // Edited back to the old radius: the older backup must give way, never come back.
  const std::string edited = goalEntity("second\n" + oldLine + "\n");
  writeFile(map, edited);
  rewriteGoalRadii(map);
  EXPECT_EQ(readFile(map), goalEntity("second\n" + newLine + "\n"));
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
                                std::string(300, 'y'),
                                "{\n",
                                "}\n",
                                "{",
                                " }\r\n",
                                goalClass + "\n",
                                goalClass};
  for (int round = 0; round < 40; ++round) {
    std::string content;
    const size_t size = round < 30 ? 120 : (1 << 20) + random() % 5000;
    while (content.size() < size) content += pieces[random() % std::size(pieces)];
    if (round % 3 == 0) content += oldLine;  // always one at the very end
    writeFile(map, content);
    ASSERT_EQ(hasOldGoalRadius(map), goal_model::hasOld(content)) << "round " << round;
    const std::string expected = goal_model::upgraded(content);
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
  const std::string head = "{\n" + longLine + "\r\r\n" + oldLine + "\n" + longLine + "\r\n";
  const std::string tail = goalClass + "\n}\n" + longLine;
  writeFile(map, head + longLine + "\r\r\n" + tail);
  rewriteGoalRadii(map);
  EXPECT_TRUE(readFile(map) == "{\n" + longLine + "\r\r\n" + newLine + "\n" + longLine + "\r\n" +
                                   longLine + "\r\r\n" + tail);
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
    const std::string radius = i % 3 == 0 ? oldLine : "\"radius\" \"0.2\"";
    content +=
        "{\n\"origin\" \"" + std::to_string(i) + " 0 0\"\n" + radius + "\n" + goalClass + "\n}\n";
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
  const std::string expected = upgradedByModel(map);
  const std::set<std::string> mapAndBackup{"hole01.map", "hole01.map.bak"};
  for (const bool named : {false, true}) {
    SCOPED_TRACE(named ? "named temp file" : "unnamed temp file");
    useNamedTempFiles(named);
    // How long a whole upgrade takes here, to spread the kills over it: the slowest of three,
    // since a loaded machine (or a sanitizer build) makes one run differ from the next.
    pid_t child = -1;
    long long span = 0;
    for (int run = 0; run < 3; ++run) {
      writeFile(map, content);
      const auto started = std::chrono::steady_clock::now();
      child = startUpgrade(map, RLIM_INFINITY);
      ASSERT_GT(child, 0);
      ASSERT_EQ(waitpid(child, nullptr, 0), child);
      span = std::max<long long>(span, std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count());
      ASSERT_TRUE(readFile(map) == expected);
    }
    std::mt19937 random(3);
    int sawOld = 0, sawNew = 0, leftByKills = 0, killedWhileNamed = 0;
    for (int round = 0; round < 40; ++round) {
      for (const std::string& name : dirNames(dir)) std::remove((dir + name).c_str());
      writeFile(map, content);
      const bool olderBackup = round % 2 == 1;
      if (olderBackup) writeFile(map + ".bak", "older backup\n");
      child = startUpgrade(map, RLIM_INFINITY);
      ASSERT_GT(child, 0);
      usleep(static_cast<useconds_t>(random() % (span + span / 2 + 1)));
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
  const std::string expected = upgradedByModel(map);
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
  const auto oneRound = [&](int round, useconds_t delay) {
    for (const std::string& name : dirNames(dir)) std::remove((dir + name).c_str());
    writeFile(map, content);
    const bool named = round % 2 == 0;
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
  };
  for (int round = 0; round < rounds; ++round) {
    oneRound(round, useconds_t(2 * span * steps[round] / (rounds - 1)));
  }
  // A loaded machine can shift every delay to one side of the rename: the sides not seen yet
  // get rounds of their own, at no delay and at many spans.
  for (int extra = 0; extra < 6 && sawOld == 0; ++extra) oneRound(extra, 0);
  for (int extra = 0; extra < 6 && sawNew == 0; ++extra) oneRound(extra, useconds_t(8 * span));
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

// A sparse map is read only where it holds data: a hole holds no line end, so the line it lies
// in is one line of zeros and whatever touches it, of no kind.
TEST_F(GoalRadiusTest, AHugeSparseMapIsReadOnlyWhereItHoldsData) {
  constexpr uint64_t gigabyte = uint64_t(1) << 30, huge = 100 * gigabyte;
  const std::string opened = "{\n" + goalClass + "\n";
  struct Case {
    const char* what;
    std::vector<std::pair<uint64_t, std::string>> pieces;
    bool found;
  };
  const Case cases[] = {
      {"the old line after the hole", {{0, opened}, {huge, "\n" + oldLine + "\n}\n"}}, true},
      {"the old line before a hole to the end", {{0, opened + oldLine + "\n}\n"}}, true},
      {"a hole first", {{huge, "\n" + opened + oldLine + "\n}\n"}}, true},
      {"the old line cut by the hole",
       {{0, opened + oldLine.substr(0, 12)}, {huge, oldLine.substr(12) + "\n}\n"}},
       false},
      {"the old line of another entity after it",
       {{0, opened}, {huge, "\n}\n{\n\"classname\" \"misc_teleporter\"\n" + oldLine + "\n}\n"}},
       false},
      {"the goal's classname cut by the hole",
       {{0, "{\n" + goalClass.substr(0, 9)},
        {huge, goalClass.substr(9) + "\n" + oldLine + "\n}\n"}},
       false},
  };
  for (const Case& c : cases) {
    if (!writeSparseFile(map, c.pieces, 2 * huge)) GTEST_SKIP() << "no sparse files here";
    int asked = 0;
    const std::optional<bool> found =
        hasOldGoalRadiusUnlessStopped(holdDirectory(dir), "hole01.map", [&] {
          ++asked;
          return false;
        });
    EXPECT_EQ(found, std::optional<bool>(c.found)) << c.what;
    EXPECT_LE(asked, 4) << c.what << ": more reads than the data takes";
  }
}

// The rewrite writes the holes out as the zeros they read as, and finds what the scan found.
TEST_F(GoalRadiusTest, ASparseMapIsUpgradedWithItsHolesAsZeros) {
  const uint64_t size = 8u << 20;
  if (!writeSparseFile(map, {{0, "{\n" + goalClass + "\n"}, {size / 2, "\n" + oldLine + "\n}\n"}},
                       size)) {
    GTEST_SKIP() << "no sparse files here";
  }
  const std::string expected = upgradedByModel(map);
  ASSERT_NE(expected, readFile(map));
  EXPECT_TRUE(hasOldGoalRadius(map));
  EXPECT_EQ(rewriteGoalRadii(map), UpgradeResult::Upgraded);
  EXPECT_EQ(readFile(map), expected);
}

TEST_F(GoalRadiusTest, AStopBetweenTwoReadsGivesUpTheScan) {
  const HeldDir held = holdDirectory(dir);
  const auto stopAt = [&](int& asked) { return [&asked] { return ++asked > 0; }; };
  // Dense: three megabytes of brush lines; sparse: pieces 10 GB apart.
  std::string brushes;
  while (brushes.size() < (3u << 20)) brushes += "( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) stone 0 0 0\n";
  writeFile(map, "{\n" + goalClass + "\n" + brushes + oldLine + "\n}\n");
  int asked = 0;
  EXPECT_EQ(hasOldGoalRadiusUnlessStopped(held, "hole01.map", stopAt(asked)), std::nullopt);
  EXPECT_EQ(asked, 1);
  std::vector<std::pair<uint64_t, std::string>> pieces;
  for (uint64_t i = 0; i < 10; ++i) pieces.push_back({i * (10ull << 30), "{\n}\n"});
  if (!writeSparseFile(map, pieces, 100ull << 30)) GTEST_SKIP() << "no sparse files here";
  asked = 0;
  EXPECT_EQ(hasOldGoalRadiusUnlessStopped(held, "hole01.map", stopAt(asked)), std::nullopt);
  EXPECT_EQ(asked, 1);
  // A map read in one is never stopped.
  writeFile(map, goalEntity(oldLine + "\n"));
  asked = 0;
  EXPECT_EQ(hasOldGoalRadiusUnlessStopped(held, "hole01.map", stopAt(asked)), true);
  EXPECT_EQ(asked, 0);
}
