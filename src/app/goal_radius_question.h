// Before a map is compiled: the offer to replace its old goal radius lines.
#pragma once
#include <string>

#include "mapfile/goal_radius.h"

// Asks over the command line unless app.upgradeAll, then rewrites the map keeping a backup;
// says what came of it.
UpgradeResult upgradeGoalRadii(const std::string& mapPath);
