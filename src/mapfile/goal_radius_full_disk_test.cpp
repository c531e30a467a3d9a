// The goal radius upgrade on a full disk: a small tmpfs of its own, mounted in a private mount
// namespace of a child process, so nothing outlives the test. Whatever runs out, the map path
// holds the whole old or the whole upgraded map, and after an upgrade the backup holds the old.
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include "mapfile/goal_radius.h"
#include "platform/files/path_parts.h"
#include "testing/child_process.h"
#include "testing/scratch_dir_test.h"

static const std::string oldLine = "\"radius\" \"0.125\"";
static const std::string newLine = "\"radius\" \"0.1375\"";

static uint64_t freeBytes(const std::string& dir) {
  struct statvfs info;
  if (statvfs(dir.c_str(), &info) != 0) return 0;
  return uint64_t(info.f_bavail) * info.f_frsize;
}

// Leaves about `wanted` bytes free on the file system of dir.
static void fillUpTo(const std::string& filler, uint64_t wanted) {
  const uint64_t free = freeBytes(directoryOf(filler));
  writeFile(filler, std::string(free > wanted ? free - wanted : 0, 'f'));
}

struct Disk {
  std::string dir;
  std::string map;
  std::string oldMap;
  std::string newMap;
};

struct FullDiskCase {
  const char* name;
  bool olderBackup;
  int freeQuarters;  // free space left, in quarters of the upgraded map's size
  bool upgraded;
};

static std::string runCase(const Disk& disk, const FullDiskCase& c) {
  for (const std::string& name : dirNames(disk.dir)) std::remove((disk.dir + name).c_str());
  writeFile(disk.map, disk.oldMap);
  const std::string older = "older backup\n";
  if (c.olderBackup) writeFile(disk.map + ".bak", older);
  fillUpTo(disk.dir + "filler", disk.newMap.size() * size_t(c.freeQuarters) / 4);
  rewriteGoalRadii(disk.map);
  const std::string now = readFile(disk.map);
  const std::string backup = readFile(disk.map + ".bak");
  std::string wrong;
  if (now != (c.upgraded ? disk.newMap : disk.oldMap)) wrong += " map is " + now.substr(0, 40);
  if (c.upgraded && backup != disk.oldMap) wrong += " backup is not the old map";
  if (!c.upgraded && c.olderBackup && backup != older) wrong += " older backup changed";
  std::set<std::string> expected{"filler", "hole01.map"};
  if (c.upgraded || c.olderBackup) expected.insert("hole01.map.bak");
  if (dirNames(disk.dir) != expected) wrong += " stray files left";
  return wrong.empty() ? "" : std::string(c.name) + ":" + wrong + "\n";
}

using GoalRadiusFullDiskTest = ScratchDirTest;

TEST_F(GoalRadiusFullDiskTest, MapIsWholeOldOrWholeUpgradedWhateverRunsOut) {
  Disk disk;
  disk.dir = dir + "disk/";
  disk.map = disk.dir + "hole01.map";
  disk.oldMap = disk.newMap = "{\n\"classname\" \"info_player_deathmatch\"\n";
  for (int i = 0; i < 6000; ++i) {
    const std::string line = i % 40 == 0 ? oldLine : "\"origin\" \"" + std::to_string(i) + " 0 0\"";
    disk.oldMap += line + "\n";
    disk.newMap += (line == oldLine ? newLine : line) + "\n";
  }
  disk.oldMap += "}\n";
  disk.newMap += "}\n";
  const FullDiskCase cases[] = {
      {"no room for the upgraded map", false, 2, false},
      {"room for it, the backup a link", false, 5, true},
      {"room for it, no room to copy over an older backup", true, 6, false},
      {"room for both", true, 12, true},
  };
  const std::string report = reportFromChild([&] {
    if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace here");
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mkdir(disk.dir.c_str(), 0755) != 0 ||
        mount("tmpfs", disk.dir.c_str(), "tmpfs", 0, "size=1m") != 0) {
      return std::string("skip: a small tmpfs cannot be mounted here");
    }
    std::string wrong;
    for (const FullDiskCase& c : cases) wrong += runCase(disk, c);
    return wrong;
  });
  if (report.rfind("skip: ", 0) == 0) GTEST_SKIP() << report.substr(6);
  EXPECT_EQ(report, "");
}
