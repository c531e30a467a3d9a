// The old goal radius line of a map: found, and replaced by the new one.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/files/held_dir.h"

bool hasOldGoalRadius(const std::string& mapPath);
bool hasOldGoalRadius(const HeldDir& dir, const std::string& mapName);
// The same, given up between two reads once stopWanted says yes: none then.
std::optional<bool> hasOldGoalRadiusUnlessStopped(const HeldDir& dir, const std::string& mapName,
                                                  const std::function<bool()>& stopWanted);
enum class UpgradeResult {
  NotNeeded,      // no old goal line
  Declined,       // the answer was "n"
  Upgraded,       // the map holds the new text, its backup the old
  NameTooLong,    // no room for the temp or backup name; nothing was asked or changed
  CannotRead,     // the map could not be opened again for the rewrite; nothing changed
  UntrustedLink,  // the map is another user's link to a file not theirs; not followed
  WriteFailed,    // the new text or its placing failed (a full disk, say); the map is as it was
  BackupFailed,   // the backup could not be made; the map is as it was
  Stopped,        // a stop came while the map was read; nothing was asked or changed
};

// What keeps the map from being rewritten before anything is written (a link not to be
// followed, a name with no room for the temp or backup name beside it); none when it can be.
std::optional<UpgradeResult> whyNotUpgradable(const std::string& mapPath);
std::optional<UpgradeResult> whyNotUpgradable(const HeldDir& dir, const std::string& mapName);
// Rewrites a map that has an old line with every one replaced, keeping the old map at
// mapPath + ".bak"; a map without one is left alone. A map that is a link is rewritten where
// it points, its backup a file of its own beside the link.
UpgradeResult rewriteGoalRadii(const std::string& mapPath);
// The same for mapName in dir, held open: every file is reached through it.
UpgradeResult rewriteGoalRadii(const HeldDir& dir, const std::string& mapName);
// True for the outcomes in which a yes could not be carried out.
bool upgradeFailed(UpgradeResult result);
