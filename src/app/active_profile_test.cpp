/*
 * Checks the helpers that take profiles directly, using values built in memory, so no App or
 * profiles.ini is needed.
 */
#include "app/active_profile.h"

#include <gtest/gtest.h>

TEST(ActiveProfile, CommandLineJobsWinThenTheProfilesThenOne) {
  Profile four;
  four.jobs = 4;
  const Profile unset;
  const struct {
    const Profile* profile;
    unsigned commandLine;
    unsigned jobs;
  } cases[] = {
      {&four, 0, 4},  {&four, 2, 2},   {&unset, 0, 1},
      {&unset, 3, 3}, {nullptr, 0, 1}, {nullptr, 5, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(jobsOf(c.profile, c.commandLine), c.jobs);
}

TEST(ActiveProfile, StepsSplitTheOptionsAsPlayIniIsSplit) {
  Profile profile;
  // The double space must give no empty word, and the quotes keep "--out dir" together but are
  // dropped themselves.
  profile.options = "--debug  \"--out dir\" --csv";
  profile.deploy = "../data/mine";
  const CompileSteps steps = stepsOf(&profile);
  EXPECT_EQ(steps.options, (std::vector<std::string>{"--debug", "--out dir", "--csv"}));
  EXPECT_EQ(steps.deployDir, "../data/mine");
  EXPECT_TRUE(stepsOf(nullptr).options.empty());
}

TEST(ActiveProfile, TheLineKeepsTheDeployDirectorysEndWithinTheWidth) {
  Profiles profiles;
  profiles.list.resize(2);
  profiles.list[1].name = "release";
  profiles.list[1].deploy = "/home/author/games/tiltworld/data/levels/mine/" + std::string(80, 'd');
  profiles.active = 1;
  // The text before the directory takes 54 cells and the F10 hint 12, which leaves 100 - 54 - 12 =
  // 34 for the directory: "..." and its last 31 characters.
  const std::string line = profileLine(profiles, 3, 100);
  EXPECT_EQ(line.size(), 100u);
  EXPECT_TRUE(line.starts_with("Profile 2 of 2: release  options none  jobs 3  deploy ...ddd"))
      << line;
  EXPECT_TRUE(line.ends_with("ddd  <F10> Next")) << line;
  EXPECT_EQ(profileLine(Profiles{}, 1, 100), "");
}
