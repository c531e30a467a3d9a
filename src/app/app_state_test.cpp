/*
 * Changes a few fields, assigns a fresh App and expects the defaults back; the play.ini test in
 * the author loop resets its state this way.
 */
#include "app/app_state.h"

#include <gtest/gtest.h>

TEST(App, StartsWithTheStartValuesAndAssignsBackToThem) {
  App app;
  app.selectedIndex = 7;
  app.filter = "levels/";
  app.batch.upgradeAll = true;
  app.played.line = "Playing x.sol";
  app = App{};
  EXPECT_EQ(app.selectedIndex, 1u);
  EXPECT_EQ(app.filter, "");
  EXPECT_FALSE(app.batch.upgradeAll);
  EXPECT_EQ(app.played.line, "");
  EXPECT_EQ(app.settings.compilerDir, ".");
  EXPECT_EQ(app.settings.levelDir, "./");
}
