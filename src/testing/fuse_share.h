// Test helper: a directory seen through a FUSE mount of another (bindfs), as a share is: a change
// made in the source directory reaches the mount without any inotify event. Skips the test,
// with the reason, where FUSE or bindfs is not available.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/scratch_dir.h"

// Runs the program with its arguments, its output dropped; true when it ended with status 0.
inline bool runQuietly(std::vector<std::string> arguments) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

struct FuseShare {
  ScratchDir source;  // where another machine's changes are made
  ScratchDir mount;   // the share bakeUI reads
  bool mounted = false;
  FuseShare() {
    mounted =
        access("/dev/fuse", R_OK | W_OK) == 0 && runQuietly({"bindfs", source.path, mount.path});
  }
  // A mount still in use (a failed test's descriptors open on it) is detached lazily, so that no
  // run leaves a share mounted behind it.
  ~FuseShare() {
    if (mounted && !runQuietly({"fusermount", "-u", mount.path}) &&
        !runQuietly({"umount", mount.path}))
      runQuietly({"fusermount", "-u", "-z", mount.path});
  }
  FuseShare(const FuseShare&) = delete;
  FuseShare& operator=(const FuseShare&) = delete;
};

#define SKIP_WITHOUT_FUSE(share)                                                     \
  if (!(share).mounted)                                                              \
  GTEST_SKIP() << "no FUSE share can be mounted here (bindfs and /dev/fuse needed; " \
                  "scripts/install-deps installs bindfs)"
