// Shared by the fault tests: the application fixture with passes driven one key at a time, so
// that the file system can change between passes, and a guard that fails a run that hangs.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/app_test_fixture.h"
#include "app/command_loop.h"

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
    const bool ended = runPass();
    EXPECT_TRUE(window.script.empty()) << "the pass did not read its key";
    return ended;
  }

  std::string shownRow(int row) const { return trimmedRow(lastShown(), row); }
  std::string shownStatus(int row) const {
    const std::string text = shownRow(row);
    return text.size() > 77 ? text.substr(77) : "";
  }
  std::string shownName(int row) const {
    std::string name = shownRow(row).substr(0, 24);
    return name.erase(name.find_last_not_of(' ') + 1);
  }

  // A copy of the stand-in, for runs in which the build tree may not be reachable.
  void copyCompiler(const std::string& dir) {
    const std::string target = dir + "/bake.exe";
    std::filesystem::copy_file(standinPath(), target);
    std::filesystem::permissions(target, std::filesystem::perms(0755));
  }
};

// Runs scenario in a child process as an unprivileged user (as root, permission bits would be
// ignored) and gives back the text it returned; "child failed" when it did not finish.
inline std::string reportAsNobody(const std::function<std::string()>& scenario) {
  int channel[2];
  if (pipe(channel) != 0) return "child failed";
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(channel[0]);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    const std::string report = scenario();
    const bool sent = write(channel[1], report.data(), report.size()) == ssize_t(report.size());
    _exit(sent ? 0 : 3);
  }
  close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, size_t(got));
  }
  close(channel[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return "child failed";
  }
  return report;
}
