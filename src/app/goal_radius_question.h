// Before a map is compiled: the offer to replace its old goal radius lines.
#pragma once
#include <functional>
#include <string>

#include "mapfile/goal_radius.h"

// Asks over the command line unless upgradeAll, then rewrites the map keeping a backup; the
// answer "All" sets upgradeAll for the maps after it. Says what came of it.
UpgradeResult upgradeGoalRadii(const std::string& mapPath, bool& upgradeAll);
// The same for mapName in dir, held open; mapPath names it in the question. The look for an old
// line gives up once stopWanted says yes (asked between two reads): Stopped then.
UpgradeResult upgradeGoalRadii(const HeldDir& dir, const std::string& mapPath,
                               const std::string& mapName, bool& upgradeAll,
                               const std::function<bool()>& stopWanted = {});
