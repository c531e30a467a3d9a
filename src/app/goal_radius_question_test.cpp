/*
 * Runs upgradeGoalRadii on real map files in a scratch directory, with a headless window that
 * hands it the scripted keys. A test writes a map, puts the answers in window.script, makes the
 * call, and then looks at what became of the map, its backup, the shown pages or the key queue. An
 * empty script afterwards proves that the scripted keys were read. upgradeAll belongs to the
 * fixture, so a yes to the whole batch carries from one call to the next within a test.
 */
#include "app/goal_radius_question.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "testing/headless_screen.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/window_headless.h"
#include "text/wrap_text.h"

// These lines carry no line end, so that a test can write them with LF or with CRLF.
static const std::string oldLine = "\"radius\" \"0.125\"";
static const std::string newLine = "\"radius\" \"0.1375\"";
static const std::string goalClass = "\"classname\" \"info_player_deathmatch\"";

// A goal entity with the lines given, in the line ends given.
static std::string goal(const std::string& lines, const std::string& end = "\n") {
  // The lines go in as they are and must bring their own last line end, or the closing brace would
  // join the last of them.
  return "{" + end + goalClass + end + lines + "}" + end;
}

// Members are built in the order they stand in: window needs headless, dir needs scratch, and map
// needs dir.
struct GoalRadiusQuestionTest : ::testing::Test {
  HeadlessScreen headless;
  HeadlessWindow& window = headless.window;
  ScratchDir scratch;
  std::string dir = scratch.path + "/";
  std::string map = dir + "hole01.map";
  bool upgradeAll = false;

  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running. With an empty scratch path dir
    // would be "/", and the maps would be written to the root directory.
    ASSERT_FALSE(scratch.path.empty());
    ASSERT_TRUE(headless.opened);
    setPages(1, 0);
  }
};

// The radius here is 0.2, so the result is NotNeeded before a question is drawn: no new page, no
// backup.
TEST_F(GoalRadiusQuestionTest, MapWithoutOldLineIsLeftAlone) {
  const std::string content = "{\n\"radius\" \"0.2\"\n}\n";
  writeFile(map, content);
  const size_t shown = window.presented.size();
  upgradeGoalRadii(map, upgradeAll);
  EXPECT_EQ(readFile(map), content);
  EXPECT_EQ(dirNames(dir), std::set<std::string>{"hole01.map"});
  EXPECT_EQ(window.presented.size(), shown);
}

// The second entity has its radius before its classname and no line end after its brace, so
// neither the order of the lines nor a missing last line end may matter.
TEST_F(GoalRadiusQuestionTest, YesReplacesEveryOldLineAndKeepsTheBackup) {
  const std::string content =
      goal(oldLine + "\n\"radius\" \"0.2\"\n") + "{\n" + oldLine + "\n" + goalClass + "\n}";
  writeFile(map, content);
  chmod(map.c_str(), 0640);
  window.script = {"y"};
  upgradeGoalRadii(map, upgradeAll);
  EXPECT_EQ(readFile(map),
            goal(newLine + "\n\"radius\" \"0.2\"\n") + "{\n" + newLine + "\n" + goalClass + "\n}");
  EXPECT_EQ(readFile(map + ".bak"), content);
  EXPECT_FALSE(upgradeAll);
  EXPECT_EQ(dirNames(dir), (std::set<std::string>{"hole01.map", "hole01.map.bak"}));
  struct stat mapStat;
  ASSERT_EQ(stat(map.c_str(), &mapStat), 0);
  // The mask drops the file type bits; the rewritten map must have the permissions of the old one.
  EXPECT_EQ(mapStat.st_mode & 07777, 0640u);
}

TEST_F(GoalRadiusQuestionTest, QuestionWaitsForLowerCaseAnswer) {
  // Long enough that the question runs on into row 37.
  const std::string sub = dir + "holes/";
  ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
  map = sub + "hole01.map";
  writeFile(map, goal(oldLine + "\r\n", "\r\n"));
  // The first six keys answer nothing, since the key table compares with lower case letters; the
  // loop in askToUpgrade reads past them to "y".
  window.script = {"Y", "A", "N", keyEscape, keyClose, "", "y"};
  upgradeGoalRadii(map, upgradeAll);
  EXPECT_TRUE(window.script.empty());
  EXPECT_EQ(readFile(map), goal(newLine + "\r\n", "\r\n"));
  const std::string question = wrapText(
      "Old Tiltgreen goal radii detected for " + map + ". Update 0.125 to 0.1375? (Y/N/All)", 100);
  ASSERT_GT(question.size(), 100u);
  ASSERT_LE(question.size(), 200u);
  ASSERT_GE(window.presented.size(), 2u);
  // askToUpgrade shows two pages, the question and then its blanked rows, so the question is on
  // the last but one.
  const std::vector<uint32_t>& shown = window.presented[window.presented.size() - 2];
  EXPECT_EQ(pageRowText(shown, 36), question.substr(0, 100));
  EXPECT_EQ(pageRowText(shown, 37).substr(0, question.size() - 100), question.substr(100));
  // Answered: both of its rows are cleared at once.
  EXPECT_EQ(pageRowText(window.presented.back(), 36), std::string(100, ' '));
  EXPECT_EQ(pageRowText(window.presented.back(), 37), std::string(100, ' '));
}

// A key typed before the question was on the page answers nothing and stays for the browser.
TEST_F(GoalRadiusQuestionTest, AKeyTypedBeforeTheQuestionDoesNotAnswerIt) {
  const std::string content = goal(oldLine + "\n");
  writeFile(map, content);
  // This key is queued before askToUpgrade takes its mark, so the wait passes over it and takes
  // the "n".
  queueKey("y");
  window.script = {"n"};
  upgradeGoalRadii(map, upgradeAll);
  EXPECT_TRUE(window.script.empty());
  EXPECT_EQ(readFile(map), content);
  EXPECT_EQ(readKey(), Key("y"));
}

TEST_F(GoalRadiusQuestionTest, NoLeavesTheMapAndMakesNoBackup) {
  const std::string content = goal(oldLine + "\n");
  writeFile(map, content);
  window.script = {"n"};
  upgradeGoalRadii(map, upgradeAll);
  EXPECT_EQ(readFile(map), content);
  EXPECT_EQ(dirNames(dir), std::set<std::string>{"hole01.map"});
  window.script = {"n"};  // asked again next time
  upgradeGoalRadii(map, upgradeAll);
  EXPECT_TRUE(window.script.empty());
}

TEST_F(GoalRadiusQuestionTest, AllAnswersTheLaterMapsToo) {
  writeFile(map, goal(oldLine + "\n"));
  writeFile(dir + "hole02.map", goal("x\n" + oldLine + "\n"));
  window.script = {"a"};
  upgradeGoalRadii(map, upgradeAll);
  EXPECT_TRUE(upgradeAll);
  // Counted after the first map's pages, so an equal count below means that the second map showed
  // none.
  const size_t shown = window.presented.size();
  upgradeGoalRadii(dir + "hole02.map", upgradeAll);
  EXPECT_EQ(window.emptyPumps, 0);  // no key was polled for the second map
  EXPECT_EQ(window.presented.size(), shown);
  EXPECT_EQ(readFile(dir + "hole02.map"), goal("x\n" + newLine + "\n"));
  EXPECT_EQ(readFile(dir + "hole02.map.bak"), goal("x\n" + oldLine + "\n"));
}

// What the upgrade reports, for row 37 to show; a name with no room for the temp or backup name
// beside it is never asked about and never changed.
TEST_F(GoalRadiusQuestionTest, TheUpgradeSaysWhatCameOfIt) {
  // The two names around the limit have 239 and 240 bytes. With ".bak" they come to 243 and 244,
  // and of the 255 bytes a file name may have, 12 and 11 are left for what the temp name adds.
  const std::string oldMap = goal(oldLine + "\n");
  const struct {
    const char* name;
    std::string mapName;
    std::string content;
    std::vector<Key> answers;
    UpgradeResult result;
    bool changed;
  } cases[] = {
      {"no old line", "hole01.map", "{\n}\n", {}, UpgradeResult::NotNeeded, false},
      {"no", "hole01.map", oldMap, {"n"}, UpgradeResult::Declined, false},
      {"yes", "hole01.map", oldMap, {"y"}, UpgradeResult::Upgraded, true},
      {"the longest name that fits",
       std::string(235, 'm') + ".map",
       oldMap,
       {"y"},
       UpgradeResult::Upgraded,
       true},
      {"no room for the backup's temp name",
       std::string(236, 'm') + ".map",
       oldMap,
       {},
       UpgradeResult::NameTooLong,
       false},
      {"a name of 255 bytes",
       std::string(251, 'm') + ".map",
       oldMap,
       {},
       UpgradeResult::NameTooLong,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the case before would spoil the count of names below: two after an upgrade, the map
    // and its backup, else one.
    for (const std::string& name : dirNames(dir)) std::remove((dir + name).c_str());
    const std::string path = dir + c.mapName;
    writeFile(path, c.content);
    window.script.assign(c.answers.begin(), c.answers.end());
    const size_t shown = window.presented.size();
    upgradeAll = false;
    EXPECT_EQ(upgradeGoalRadii(path, upgradeAll), c.result);
    EXPECT_TRUE(window.script.empty());
    EXPECT_EQ(readFile(path) != c.content, c.changed);
    EXPECT_EQ(dirNames(dir).size(), c.changed ? 2u : 1u);
    // whyNotUpgradable runs before the question, so a name that is too long shows no page.
    if (c.result == UpgradeResult::NameTooLong) {
      EXPECT_EQ(window.presented.size(), shown);
    }
  }
}
