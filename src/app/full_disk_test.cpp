// The set-up and F4 on a full disk: a small tmpfs of their own, mounted in a private mount
// namespace of a child process, so nothing outlives the test. What could not be written is
// told on the page, and no file is left cut short.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <set>

#include "app/start/startup.h"
#include "testing/fault_test.h"

// Writes until the file system refuses another byte.
static void fillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const std::string chunk(4096, 'f');
  while (fd >= 0 && write(fd, chunk.data(), chunk.size()) > 0) {
  }
  while (fd >= 0 && write(fd, "f", 1) > 0) {
  }
  if (fd >= 0) close(fd);
}

// "" when a small tmpfs is mounted at dir in this (child) process, else why not.
static std::string mountSmallDisk(const std::string& dir) {
  if (unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace here";
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0) {
    return "skip: a small tmpfs cannot be mounted here";
  }
  return "";
}

// Sorted, each with "(empty)" after it when it holds no byte.
static std::string namesOn(const std::string& dir) {
  std::set<std::string> sorted;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const bool empty = std::filesystem::file_size(entry.path()) == 0;
    sorted.insert(entry.path().filename().string() + (empty ? "(empty)" : ""));
  }
  std::string names;
  for (const std::string& name : sorted) names += name + " ";
  return names;
}

struct FullDiskTest : FaultTest {
  void expectReport(const std::string& report, const std::string& expected) {
    if (report.rfind("skip:", 0) == 0) GTEST_SKIP() << report;
    EXPECT_EQ(report, expected);
  }
};

TEST_F(FullDiskTest, ASetUpThatCannotWriteItsSettingsSaysSo) {
  installCompiler(gameDir);
  writeFile(gameDir + "/hole01.map", "{\n}\n");
  const std::string report = reportFromChild([&] {
    const std::string refused = mountSmallDisk(startDir);
    if (!refused.empty()) return refused;
    if (chdir(startDir.c_str()) != 0) return std::string("cannot enter the small disk");
    fillUp(startDir + "/filler");
    app = App{};
    if (!startUp(app)) return std::string("no screen");
    press(keyEnter);
    type(gameDir);
    press(keyEnter);
    press(keyEnter);  // the compiler directory's own levels
    press(keyEscape);
    std::string text = "status " + std::to_string(runCommandLoop(app)) + "\n";
    text += "found " + std::to_string(app.compilerFound) + "\n";
    text += trimmedRow(lastShown(), 9).substr(0, 7) + "\n";
    text += trimmedRow(lastShown(), 37) + "\n";
    return text + namesOn(startDir);
  });
  expectReport(report,
               "status 0\n"
               "found 1\n"
               "hole01 \n"
               "bakeUI.ini could not be written: No space left on device; the next start asks "
               "again\n"
               "filler ");
}

TEST_F(FullDiskTest, F4OnAFullDiskLeavesNoCacheAndSaysSo) {
  const std::string levels = gameDir + "/levels";
  std::filesystem::create_directory(levels);
  configure("levels/");
  const std::string report = reportFromChild([&] {
    const std::string refused = mountSmallDisk(levels);
    if (!refused.empty()) return refused;
    writeFile(levels + "/a.map", "{\n\"radius\" \"1\"\n}\n", time(nullptr) - 60);
    writeFile(levels + "/b.map", "{\n}\n", time(nullptr) - 60);
    fillUp(levels + "/filler");
    app = App{};
    if (!startUp(app)) return std::string("no screen");
    press(keyF4);
    type("radius");
    press(keyEnter);
    press(keyDown);  // the next pass tries the caches again, and tells again
    press(keyEscape);
    std::string text = "status " + std::to_string(runCommandLoop(app)) + "\n";
    for (int row : {9, 10}) text += trimmedRow(lastShown(), row).substr(56, 20) + "\n";
    text += trimmedRow(lastShown(), 37) + "\n";
    return text + namesOn(levels);
  });
  expectReport(report,
               "status 0\n"
               "       1 instance  !\n"
               "       0 instances !\n"
               "Disk full: attribute cache files could not be written; the counts marked ! are "
               "kept in memory\n"
               "a.map b.map filler ");
}
