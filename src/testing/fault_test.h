// Shared by the fault tests: the application fixture with passes driven one key at a time, so
// that the file system can change between passes, and a guard that fails a run that hangs.
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/command_loop.h"
#include "testing/app_test.h"
#include "testing/child_process.h"

// A hang would stall the whole test run; the alarm ends the test process instead.
struct HangGuard {
  explicit HangGuard(unsigned seconds) { alarm(seconds); }
  ~HangGuard() { alarm(0); }
};

// Standard output of this process and of the programs it starts, sent to a file meanwhile.
struct StdoutToFile {
  int saved = -1;
  explicit StdoutToFile(const std::string& path) {
    std::fflush(stdout);
    saved = dup(1);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      dup2(fd, 1);
      close(fd);
    }
  }
  ~StdoutToFile() {
    std::fflush(stdout);
    if (saved >= 0) {
      dup2(saved, 1);
      close(saved);
    }
  }
};

struct FaultTest : AppTest {
  // One pass of the loop on this key; true when the key ended the program.
  bool pass(const Key& key) {
    press(key);
    const bool ended = runPass(app);
    EXPECT_TRUE(window.script.empty()) << "the pass did not read its key";
    return ended;
  }

  std::string shownRow(int row) const { return trimmedRow(lastShown(), row); }
  std::string shownStatus(int row) const {
    const std::string text = shownRow(row);
    return text.size() > 77 ? text.substr(77) : "";
  }
  std::string shownName(int row) const { return trimmedText(shownRow(row).substr(0, 24)); }

  // A copy of the stand-in, for runs in which the build tree may not be reachable.
  void copyCompiler(const std::string& dir) {
    const std::string target = dir + "/bake.exe";
    std::filesystem::copy_file(standinPath(), target);
    std::filesystem::permissions(target, std::filesystem::perms(0755));
  }
};
