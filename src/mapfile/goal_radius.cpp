#include "mapfile/goal_radius.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "mapfile/goal_lines.h"
#include "mapfile/safe_replace.h"
#include "mapfile/text_file.h"

bool hasOldGoalRadius(const std::string& mapPath) {
  TextFile map = openInput(mapPath);
  const bool found = map.fd >= 0 && holdsOldGoalLine(map.fd);
  closeFile(map);
  return found;
}

// The upgraded text of the open map into out; false when the map could not be read to its end.
static bool writeUpgraded(TextFile& map, const struct stat& info, TextFile& out) {
  return writeWithNewGoalLines(map.fd, uint64_t(info.st_size), out);
}

// Where the upgrade writes: a map that is a link is upgraded where it points, and the link
// stays; its backup is a file of its own beside the link.
struct MapPlaces {
  std::string targetDir, targetName;
  std::string backupDir, backupName;
};

static bool placesOf(const std::string& mapPath, MapPlaces& places) {
  char* real = realpath(mapPath.c_str(), nullptr);
  if (real == nullptr) return false;
  const std::string target = real;
  std::free(real);
  places.targetDir = directoryOf(target);
  places.targetName = lastName(target);
  places.backupDir = directoryOf(mapPath);
  places.backupName = lastName(mapPath) + ".bak";
  return true;
}

// In a directory others may write to, anyone can put a link where a map was. A link is followed
// only when it is ours or belongs to the owner of the file it leads to, as the kernel's own rule
// for shared directories has it.
static bool linkTrusted(const struct stat& link, const struct stat& target) {
  return link.st_uid == geteuid() || link.st_uid == target.st_uid;
}

static bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The map path leads to the file just opened, directly or by a trusted link. Checked after the
// open, so a name swapped between the look and the open cannot pass.
static bool mapLeadsTo(const std::string& mapPath, const struct stat& opened) {
  struct stat link, target;
  if (lstat(mapPath.c_str(), &link) != 0) return false;
  if (!S_ISLNK(link.st_mode)) return sameFile(link, opened);
  return stat(mapPath.c_str(), &target) == 0 && sameFile(target, opened) &&
         linkTrusted(link, opened);
}

static bool linkTrusted(const std::string& mapPath) {
  struct stat link, target;
  if (lstat(mapPath.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return true;
  return stat(mapPath.c_str(), &target) == 0 && linkTrusted(link, target);
}

static bool namesFit(const MapPlaces& places) {
  return tempNameFits(places.targetName) && tempNameFits(places.backupName);
}

static UpgradeResult rewrite(const std::string& mapPath, const MapPlaces& places) {
  const OpenDir mapDir(places.targetDir), backupDir(places.backupDir);
  // Read, backed up and measured through this one descriptor: never reopened by name.
  const int fd = mapDir.fd < 0 ? -1
                               : openat(mapDir.fd, places.targetName.c_str(),
                                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  TextFile map = inputOn(fd, places.targetDir + "/" + places.targetName);
  struct stat info;
  if (map.fd < 0 || fstat(map.fd, &info) != 0 || backupDir.fd < 0) {
    return UpgradeResult::CannotRead;
  }
  if (!mapLeadsTo(mapPath, info)) return UpgradeResult::UntrustedLink;
  removeLeftovers(mapDir, places.targetName);
  removeLeftovers(backupDir, places.backupName);
  Replacement upgraded;
  if (!startReplacement(upgraded, mapDir, places.targetName)) return UpgradeResult::WriteFailed;
  if (!writeUpgraded(map, info, upgraded.out) || !finishContent(upgraded, &info)) {
    abandon(upgraded);
    return UpgradeResult::WriteFailed;
  }
  // The map is replaced only once its old content is safe in the backup.
  if (!backUpOpenFile(map.fd, info, backupDir, places.backupName)) {
    abandon(upgraded);
    return UpgradeResult::BackupFailed;
  }
  return putInPlace(upgraded) ? UpgradeResult::Upgraded : UpgradeResult::WriteFailed;
}

std::optional<UpgradeResult> whyNotUpgradable(const std::string& mapPath) {
  if (!linkTrusted(mapPath)) return UpgradeResult::UntrustedLink;
  MapPlaces places;
  if (!placesOf(mapPath, places)) return UpgradeResult::CannotRead;
  if (!namesFit(places)) return UpgradeResult::NameTooLong;
  return std::nullopt;
}

UpgradeResult rewriteGoalRadii(const std::string& mapPath) {
  if (!hasOldGoalRadius(mapPath)) return UpgradeResult::NotNeeded;
  if (const std::optional<UpgradeResult> obstacle = whyNotUpgradable(mapPath)) return *obstacle;
  MapPlaces places;
  if (!placesOf(mapPath, places)) return UpgradeResult::CannotRead;
  return rewrite(mapPath, places);
}

bool upgradeFailed(UpgradeResult result) {
  return result != UpgradeResult::NotNeeded && result != UpgradeResult::Declined &&
         result != UpgradeResult::Upgraded;
}
