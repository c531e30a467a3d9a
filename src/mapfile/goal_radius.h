// Offers to replace the old goal radius line of a map before it is compiled.
#pragma once
#include <string>

bool hasOldGoalRadius(const std::string& mapPath);
// Asks (unless app.upgradeAll), then rewrites the map, keeping the old one at mapPath + ".bak".
void upgradeGoalRadii(const std::string& mapPath);
