// Before a map is compiled: the offer to replace its old goal radius lines.
#pragma once
#include <string>

// Asks over the command line unless app.upgradeAll, then rewrites the map keeping a backup.
void upgradeGoalRadii(const std::string& mapPath);
