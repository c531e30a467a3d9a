// The upgrade in a level directory that another user may write to (0777, not sticky): that
// user watches every new name appear (inotify) and renames a link to a file outside over it at
// once, the map's own name included. However the race falls, no file outside changes its
// bytes, mode or owner.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "mapfile/goal_radius.h"
#include "mapfile/safe_replace.h"
#include "platform/files/dir_names.h"
#include "testing/child_process.h"
#include "testing/scratch_dir_test.h"

namespace {
const std::string oldLine = "\"radius\" \"0.125\"";

struct Owned {
  std::string bytes;
  mode_t mode;
  uid_t owner;
  bool operator==(const Owned&) const = default;
};

std::map<std::string, Owned> stateOf(const std::string& dir) {
  std::map<std::string, Owned> files;
  for (const std::string& name : dirNames(dir)) {
    struct stat info;
    if (lstat((dir + name).c_str(), &info) == 0) {
      files[name] = {readFile(dir + name), info.st_mode, info.st_uid};
    }
  }
  return files;
}

// Swaps a link over every name that appears in dir, until killed.
int swapLinksOverNewNames(const std::string& dir, const std::vector<std::string>& targets) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 ||
      inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO) < 0)
    return 3;
  alignas(inotify_event) char buffer[64 * 1024];
  std::set<uint32_t> ownMoves;  // cookies of its own renames, which it must not answer
  for (unsigned n = 0;;) {
    const ssize_t got = read(watch, buffer, sizeof buffer);
    if (got <= 0) return 4;
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      at += sizeof(inotify_event) + event->len;
      const std::string name = event->len > 0 ? event->name : "";
      if (name.starts_with(".swap")) {
        if (event->mask & IN_MOVED_FROM) ownMoves.insert(event->cookie);
        continue;
      }
      if ((event->mask & IN_MOVED_TO) && ownMoves.erase(event->cookie) > 0) continue;
      if (name.empty() || (event->mask & IN_MOVED_FROM)) continue;
      const std::string swap = dir + ".swap" + std::to_string(n);
      if (symlink(targets[n++ % targets.size()].c_str(), swap.c_str()) != 0) continue;
      if (rename(swap.c_str(), (dir + name).c_str()) != 0) unlink(swap.c_str());
    }
  }
}

// The map made afresh as this user: never through a link the other user left at its name.
bool freshMap(const std::string& path, const std::string& content, mode_t mode) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    const bool written = write(fd, content.data(), content.size()) == ssize_t(content.size());
    const bool moded = fchmod(fd, mode) == 0;
    close(fd);
    if (written && moded) return true;
  }
  return false;
}
}  // namespace

struct GoalRadiusRaceTest : ScratchDirTest {};

TEST_F(GoalRadiusRaceTest, AnotherUserSwappingLinksInTheDirectoryChangesNothingOutside) {
  // Run as anyone else, the other user's process would have the test's own user.
  if (geteuid() != 0) GTEST_SKIP() << "only root can run a process as another user";
  const std::string levels = dir + "levels/", outside = dir + "outside/";
  ASSERT_EQ(chmod(scratch.path.c_str(), 0755), 0);  // the other user reaches levels/ through it
  ASSERT_EQ(mkdir(levels.c_str(), 0777), 0);
  ASSERT_EQ(chmod(levels.c_str(), 0777), 0);  // whatever the umask
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  std::string content = "{\n\"classname\" \"info_player_deathmatch\"\n";
  for (int i = 0; content.size() < (64u << 10); ++i) {
    content += i % 40 == 0 ? oldLine + "\n" : "\"origin\" \"" + std::to_string(i) + " 0 0\"\n";
  }
  // Files another user must not get at: private, a program, and one the upgrade would change.
  writeFile(outside + "private", "secret\n");
  ASSERT_EQ(chmod((outside + "private").c_str(), 0600), 0);
  writeFile(outside + "program", "#!/bin/sh\n");
  ASSERT_EQ(chmod((outside + "program").c_str(), 0755), 0);
  writeFile(outside + "old.map", content);
  ASSERT_EQ(chmod((outside + "old.map").c_str(), 0644), 0);
  const auto before = stateOf(outside);
  const pid_t other = startChild(
      [&] {
        return swapLinksOverNewNames(levels, {outside + "private", outside + "program",
                                              "../outside/old.map", outside + "missing"});
      },
      ChildUser::nobody);
  ASSERT_GT(other, 0);
  struct Ender {
    pid_t pid;
    ~Ender() { kill(pid, SIGKILL); }
  } ender{other};  // also when an assertion leaves the test early
  usleep(100000);  // its watch is in place
  const std::string map = levels + "hole01.map";
  std::map<UpgradeResult, int> results;
  int linksLeft = 0;
  for (int round = 0; round < 300; ++round) {
    for (const std::string& name : dirNames(levels)) unlink((levels + name).c_str());
    useNamedTempFiles(round % 3 == 2);
    ASSERT_TRUE(freshMap(map, content, round % 2 == 0 ? 04755 : 0644));
    ++results[rewriteGoalRadii(map)];
    for (const auto& [name, state] : stateOf(levels)) linksLeft += S_ISLNK(state.mode) ? 1 : 0;
    ASSERT_EQ(stateOf(outside), before) << "round " << round;
  }
  useNamedTempFiles(false);
  kill(other, SIGKILL);
  const int status = waitStatusOf(other);
  EXPECT_TRUE(WIFSIGNALED(status)) << "the other user's watch failed: " << status;
  // The race was run: the other user got links in, and upgrades still went through. Under the
  // thread sanitizer the upgrade runs so much slower than the other user's loop that it loses
  // every round; what must hold, nothing outside changed, is checked there all the same.
  EXPECT_GT(linksLeft, 0);
#ifndef __SANITIZE_THREAD__
  EXPECT_GT(results[UpgradeResult::Upgraded], 0);
#endif
  for (const auto& [result, count] : results) {
    RecordProperty("result" + std::to_string(int(result)), count);
  }
  EXPECT_EQ(stateOf(outside), before);
}
