#include "mapfile/goal_radius.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "mapfile/goal_lines.h"
#include "mapfile/level_files.h"
#include "mapfile/safe_replace.h"
#include "mapfile/text_file.h"
#include "platform/files/open_file.h"
#include "platform/files/path_parts.h"

bool hasOldGoalRadius(const std::string& mapPath) {
  return hasOldGoalRadius(holdDirectory(directoryOf(mapPath)), lastName(mapPath));
}

bool hasOldGoalRadius(const HeldDir& dir, const std::string& mapName) {
  return hasOldGoalRadiusUnlessStopped(dir, mapName, {}).value_or(false);
}

std::optional<bool> hasOldGoalRadiusUnlessStopped(const HeldDir& dir, const std::string& mapName,
                                                  const std::function<bool()>& stopWanted) {
  TextFile map = openInputAt(dir.fd, mapName, true);
  const std::optional<bool> found =
      map.fd >= 0 ? holdsOldGoalLine(map.fd, stopWanted) : std::optional<bool>(false);
  closeFile(map);
  return found;
}

// The upgraded text of the open map into out; false when the map could not be read to its end.
static bool writeUpgraded(TextFile& map, const FileStatus& info, TextFile& out) {
  return writeWithNewGoalLines(map.fd, uint64_t(info.size), out);
}

// Where the upgrade writes: a map that is a link is upgraded where it points, and the link
// stays; its backup is a file of its own beside the link. The link's text is followed from the
// directory held, never a path resolved and opened again, so a directory swapped for a link
// meanwhile is not followed.
static bool placesOf(const HeldDir& dir, const std::string& mapName, FileAtEnd& target) {
  return followName(dir, mapName, target) && target.dir.fd >= 0;
}

static bool namesFit(const std::string& targetName, const std::string& backupName) {
  return tempNameFits(targetName) && tempNameFits(backupName);
}

static UpgradeResult rewrite(const HeldDir& dir, const std::string& mapName,
                             const FileAtEnd& target) {
  const HeldDir &mapDir = target.dir, &backupDir = dir;
  const std::string backupName = backupNameOf(mapName);
  // Read, backed up and measured through this one descriptor: never reopened by name.
  TextFile map = inputOn(openForReadingAt(target.dir.fd, target.name, false), mapName);
  FileStatus info, looked;
  if (map.fd < 0 || !statusOfOpenFile(map.fd, info)) return UpgradeResult::CannotRead;
  // The file opened is the one whose owner the links were judged by.
  if (!statAt(target.dir, target.name, looked, false) || looked.inode != info.inode ||
      looked.device != info.device) {
    return UpgradeResult::UntrustedLink;
  }
  removeLeftovers(mapDir, target.name);
  removeLeftovers(backupDir, backupName);
  Replacement upgraded;
  if (!startReplacement(upgraded, mapDir, target.name)) return UpgradeResult::WriteFailed;
  if (!writeUpgraded(map, info, upgraded.out) || !finishContent(upgraded, &info)) {
    abandon(upgraded);
    return UpgradeResult::WriteFailed;
  }
  // The map is replaced only once its old content is safe in the backup.
  if (!backUpOpenFile(map.fd, info, backupDir, backupName)) {
    abandon(upgraded);
    return UpgradeResult::BackupFailed;
  }
  return putInPlace(upgraded) ? UpgradeResult::Upgraded : UpgradeResult::WriteFailed;
}

static std::optional<UpgradeResult> obstacleTo(const HeldDir& dir, const std::string& mapName,
                                               FileAtEnd& target) {
  if (!placesOf(dir, mapName, target)) return UpgradeResult::CannotRead;
  if (!target.trusted) return UpgradeResult::UntrustedLink;
  if (!namesFit(target.name, backupNameOf(mapName))) return UpgradeResult::NameTooLong;
  return std::nullopt;
}

std::optional<UpgradeResult> whyNotUpgradable(const std::string& mapPath) {
  return whyNotUpgradable(holdDirectory(directoryOf(mapPath)), lastName(mapPath));
}

std::optional<UpgradeResult> whyNotUpgradable(const HeldDir& dir, const std::string& mapName) {
  FileAtEnd target;
  return obstacleTo(dir, mapName, target);
}

UpgradeResult rewriteGoalRadii(const std::string& mapPath) {
  return rewriteGoalRadii(holdDirectory(directoryOf(mapPath)), lastName(mapPath));
}

UpgradeResult rewriteGoalRadii(const HeldDir& dir, const std::string& mapName) {
  if (!hasOldGoalRadius(dir, mapName)) return UpgradeResult::NotNeeded;
  FileAtEnd target;
  if (const std::optional<UpgradeResult> obstacle = obstacleTo(dir, mapName, target)) {
    return *obstacle;
  }
  return rewrite(dir, mapName, target);
}

bool upgradeFailed(UpgradeResult result) {
  return result != UpgradeResult::NotNeeded && result != UpgradeResult::Declined &&
         result != UpgradeResult::Upgraded && result != UpgradeResult::Stopped;
}
