// Offers to replace the old goal radius line of a map before it is compiled.
#pragma once
#include <string>

bool hasOldGoalRadius(const std::string& mapPath);
enum class UpgradeResult {
  NotNeeded,     // no old goal line
  Declined,      // the answer was "n"
  Upgraded,      // the map holds the new text, its backup the old
  NameTooLong,   // no room for the temp or backup name; nothing was asked or changed
  CannotRead,    // the map could not be opened again for the rewrite; nothing changed
  WriteFailed,   // the new text or its placing failed (a full disk, say); the map is as it was
  BackupFailed,  // the backup could not be made; the map is as it was
};

// Asks (unless app.upgradeAll), then rewrites the map, keeping the old one at mapPath + ".bak".
UpgradeResult upgradeGoalRadii(const std::string& mapPath);
// True for the outcomes in which the user's yes could not be carried out.
bool upgradeFailed(UpgradeResult result);
