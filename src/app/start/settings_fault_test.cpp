// Settings files that are garbage, huge, a FIFO or a directory, and directories in them that
// are files: start-up takes defaults or shows the NOTICE screen, writes nothing, and the loop
// ends on Escape as always.
#include <filesystem>
#include <random>

#include "app/start/startup.h"
#include "testing/fault_test.h"

using SettingsFaultTest = FaultTest;

// The fixed seed gives the same bytes on each run, so a failure can be repeated.
static std::string binaryGarbage() {
  std::mt19937 random(7);
  std::string bytes(64 * 1024, '\0');
  for (char& byte : bytes) byte = char(random());
  return bytes;
}

struct SettingsFault {
  const char* name;
  // Called in a new, empty start directory. The test is passed in because a lambda with captures
  // would not convert to this plain pointer.
  void (*make)(SettingsFaultTest& test);
  bool compilerFound;
};

TEST_F(SettingsFaultTest, BadSettingsNeverStopTheProgram) {
  // Only the last fault keeps compilerFound true: its compiler directory is sound, and a bad level
  // directory merely leaves the list empty.
  const SettingsFault faults[] = {
      {"binary garbage", [](SettingsFaultTest& t) { t.writeSettings(binaryGarbage()); }, false},
      {"one line of 10 MB",
       [](SettingsFaultTest& t) { t.writeSettings(std::string(10 << 20, 'a')); }, false},
      {"a compiler directory that is a file",
       [](SettingsFaultTest& t) {
         writeFile(t.root + "/plain", "not a directory\n");
         t.writeSettings(t.root + "/plain\r\n./\r\n");
       },
       false},
      {"a FIFO", [](SettingsFaultTest& t) { mkfifo((t.startDir + "/bakeUI.ini").c_str(), 0644); },
       false},
      {"a directory",
       [](SettingsFaultTest& t) { mkdir((t.startDir + "/bakeUI.ini").c_str(), 0755); }, false},
      {"a level directory that is a file",
       [](SettingsFaultTest& t) {
         t.installCompiler(t.gameDir);
         writeFile(t.gameDir + "/levels", "not a directory\n");
         t.writeSettings(t.gameDir + "\r\nlevels/\r\n");
       },
       true},
  };
  for (const SettingsFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    // Both directories are rebuilt, so no FIFO or installed compiler reaches the next case.
    std::filesystem::remove_all(startDir);
    std::filesystem::remove_all(gameDir);
    std::filesystem::create_directory(startDir);
    std::filesystem::create_directory(gameDir);
    // The working directory of the round before has just been removed.
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    fault.make(*this);
    const auto settingsBefore = std::filesystem::symlink_status(startDir + "/bakeUI.ini").type();
    // Only a regular file is read for comparison; reading the FIFO here would wait for a writer.
    const bool regular = settingsBefore == std::filesystem::file_type::regular;
    const std::string bytesBefore = regular ? readFile(startDir + "/bakeUI.ini") : "";
    app = App{};
    // Start-up could block in the same way on the FIFO, so its time is bounded.
    HangGuard guard(120);
    ASSERT_TRUE(startUp(app));
    EXPECT_EQ(app.compilerFound, fault.compilerFound);
    // The line of 10 MB must not end up whole in a setting.
    EXPECT_LE(app.settings.compilerDir.size(), 4096u);
    EXPECT_LE(app.settings.levelDir.size(), 4096u);
    EXPECT_TRUE(pass(keyEscape));
    if (fault.compilerFound) {
      EXPECT_EQ(shownRow(35), "No map files exist. Adjust your filter, or make a new level/hole.");
    } else {
      EXPECT_EQ(shownRow(2).substr(0, 7), "NOTICE:");
      if (regular) {
        // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of content.
        EXPECT_TRUE(readFile(startDir + "/bakeUI.ini") == bytesBefore);
      }
    }
    // A FIFO or directory must still be one, not replaced by a settings file with defaults.
    EXPECT_EQ(std::filesystem::symlink_status(startDir + "/bakeUI.ini").type(), settingsBefore);
    closeScreen();
    window.presented.clear();
  }
}
