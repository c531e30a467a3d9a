// Test helper: a directory seen through a FUSE mount of another (bindfs), as a share is: a change
// made in the source directory reaches the mount without any inotify event. Its server runs as
// a child of the test, which can stop it (every call on the share then hangs, as on a share
// whose server stopped answering) and let it go on. Skips the test, with the reason, where FUSE
// or bindfs is not available.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/scratch_dir.h"

// Starts the program with its arguments, its output dropped; its pid, or -1.
inline pid_t startQuietly(std::vector<std::string> arguments) {
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Runs the program with its arguments, its output dropped; true when it ended with status 0.
inline bool runQuietly(std::vector<std::string> arguments) {
  const pid_t pid = startQuietly(std::move(arguments));
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Waits up to tenths tenths of a second for the child to end; true once it has.
inline bool reapedWithin(pid_t pid, int tenths) {
  for (int i = 0; i < tenths; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
    usleep(100'000);
  }
  return false;
}

struct FuseShare {
  ScratchDir source;  // where another machine's changes are made
  ScratchDir mount;   // the share bakeUI reads
  bool mounted = false;
  pid_t server = -1;  // bindfs, in the foreground

  FuseShare() {
    if (access("/dev/fuse", R_OK | W_OK) != 0) return;
    server = startQuietly({"bindfs", "-f", source.path, mount.path});
    struct stat sourceInfo, mountInfo;
    for (int i = 0; i < 100 && server > 0 && !mounted; ++i) {
      if (waitpid(server, nullptr, WNOHANG) == server) {
        server = -1;  // it could not mount
        break;
      }
      mounted = stat(source.path.c_str(), &sourceInfo) == 0 &&
                stat(mount.path.c_str(), &mountInfo) == 0 && sourceInfo.st_dev != mountInfo.st_dev;
      if (!mounted) usleep(50'000);
    }
  }
  // Every call on the share now waits for its server, until answerAgain.
  void stopAnswering() { kill(server, SIGSTOP); }
  void answerAgain() { kill(server, SIGCONT); }
  // A mount still in use (a failed test's descriptors open on it) is detached lazily, so that no
  // run leaves a share mounted behind it; its server is ended either way.
  ~FuseShare() {
    if (server <= 0) return;
    answerAgain();
    if (mounted && !runQuietly({"fusermount", "-u", mount.path}) &&
        !runQuietly({"umount", mount.path}))
      runQuietly({"fusermount", "-u", "-z", mount.path});
    if (reapedWithin(server, 20)) return;
    kill(server, SIGTERM);
    if (reapedWithin(server, 20)) return;
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
  }
  FuseShare(const FuseShare&) = delete;
  FuseShare& operator=(const FuseShare&) = delete;
};

#define SKIP_WITHOUT_FUSE(share)                                                     \
  if (!(share).mounted)                                                              \
  GTEST_SKIP() << "no FUSE share can be mounted here (bindfs and /dev/fuse needed; " \
                  "scripts/install-deps installs bindfs)"
