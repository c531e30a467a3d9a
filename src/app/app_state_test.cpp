/*
 * Changes three fields, one of them nested in the batch, and checks that a reset restores them.
 */
#include "app/app_state.h"

#include <gtest/gtest.h>

TEST(AppState, ResetRestoresTheStartValues) {
  app.selectedIndex = 7;
  app.filter = "levels/";
  app.batch.upgradeAll = true;
  resetAppState();
  EXPECT_EQ(app.selectedIndex, 1u);
  EXPECT_EQ(app.filter, "");
  EXPECT_FALSE(app.batch.upgradeAll);
  // Not changed above, so these two check the defaults themselves.
  EXPECT_EQ(app.settings.compilerDir, ".");
  EXPECT_EQ(app.settings.levelDir, "./");
}
