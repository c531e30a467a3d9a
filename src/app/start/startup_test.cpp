#include "app/start/startup.h"

#include <unistd.h>

#include "app/command_loop.h"
#include "browser/map_listing.h"
#include "browser/screen_layout.h"
#include "testing/app_test.h"
#include "testing/file_calls.h"

using StartUpTest = AppTest;

// The inotify instances this process holds: each listing's watch has two while it runs, one for
// the directory and one for its entry in its parent.
static int watchesOpen() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    char target[64] = {};
    const ssize_t got = readlink(entry.path().c_str(), target, sizeof target - 1);
    if (got > 0 && std::string(target, size_t(got)) == "anon_inode:inotify") ++count;
  }
  return count;
}

struct SettingsCase {
  const char* name;
  const char* content;  // nullptr: no settings file
  const char* compilerDir;
  const char* levelDir;
};

TEST_F(StartUpTest, ReadsSettingsWithDefaultsForMissingFields) {
  const SettingsCase cases[] = {
      {"no file", nullptr, ".", "./"},
      {"two lines", "game\r\nlevels/\r\n", "game", "levels/"},
      {"one line", "game\r\n", "game", "./"},
      {"empty first line", "\r\nlevels/\r\n", ".", "levels/"},
      {"comma in compiler dir", "ga,me\r\nlevels/\r\n", "ga", "me"},
      {"quoted with blank", "\"my game\"\r\nlevels/\r\n", "my game", "levels/"},
      {"empty file", "", ".", "./"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    app = App{};
    std::filesystem::remove(startDir + "/bakeUI.ini");
    if (c.content) writeSettings(c.content);
    ASSERT_TRUE(startUp(app));
    EXPECT_EQ(app.settings.compilerDir, c.compilerDir);
    EXPECT_EQ(app.settings.levelDir, c.levelDir);
    EXPECT_FALSE(app.compilerFound);  // no bake.exe anywhere here
    EXPECT_EQ(app.filter, "");
    EXPECT_EQ(workingDir(), startDir);
    closeScreen();
  }
}

TEST_F(StartUpTest, FoundCompilerBecomesTheWorkingDirectory) {
  configure("levels/");
  ASSERT_TRUE(startUp(app));
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(workingDir(), gameDir);
  EXPECT_EQ(app.filter, "levels/");
  EXPECT_EQ(app.selectedIndex, 1u);
  EXPECT_EQ(screen.workPage, 1);
  EXPECT_EQ(screen.visiblePage, 0);
  EXPECT_FALSE(pathExists(startDir + "/bake.exe"));
}

TEST_F(StartUpTest, RelativeDirectoriesFollowStartAndCompilerDirectories) {
  installCompiler(gameDir);
  std::filesystem::create_directory(gameDir + "/levels");
  writeFile(gameDir + "/levels/a.map", "{\n}\n");
  writeSettings("../game\r\nlevels/\r\n");  // the compiler dir is taken from the start dir
  ASSERT_TRUE(startUp(app));
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(workingDir(), gameDir);
  EXPECT_TRUE(pathExists(app.filter + "a.map"));  // the level dir from the compiler dir
}

TEST_F(StartUpTest, TrailingSeparatorIsKeptAndStillFindsTheCompiler) {
  installCompiler(gameDir);
  writeSettings(gameDir + "/\r\n");
  ASSERT_TRUE(startUp(app));
  EXPECT_EQ(app.settings.compilerDir, gameDir + "/");
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(app.filter, "./");
}

TEST_F(StartUpTest, TrailingBackslashIsNotASeparatorHere) {
  std::filesystem::create_directory(root + "/game\\");
  installCompiler(root + "/game\\");
  installCompiler(gameDir);
  writeSettings(gameDir + "\\\r\n");
  ASSERT_TRUE(startUp(app));
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(workingDir(), gameDir + "\\");  // "game\" + "/bake.exe", nothing trimmed
}

TEST_F(StartUpTest, MissingCompilerLeavesEverythingAsItWas) {
  writeSettings(gameDir + "\r\nlevels/\r\n");
  ASSERT_TRUE(startUp(app));
  EXPECT_FALSE(app.compilerFound);
  EXPECT_EQ(app.filter, "");
  EXPECT_EQ(workingDir(), startDir);
  EXPECT_EQ(readFile(startDir + "/bakeUI.ini"), gameDir + "\r\nlevels/\r\n");  // not rewritten
}

TEST_F(StartUpTest, WindowCarriesTheTitleFromItsFirstAppearance) {
  ASSERT_TRUE(startUp(app));
  EXPECT_EQ(window.caption, programTitle);
  EXPECT_EQ(window.caption, "Tiltworld Map Compiler UI (bakeUI) " BAKEUI_VERSION);
  EXPECT_FALSE(window.openedFullscreen);
}

TEST_F(StartUpTest, EmptyMarkerFileInTheStartDirectoryMeansFullscreen) {
  writeFile(startDir + "/FS.ini", "");
  ASSERT_TRUE(startUp(app));
  EXPECT_TRUE(window.openedFullscreen);
}

TEST_F(StartUpTest, MarkerInTheCompilerDirectoryDoesNotCount) {
  configure("./");
  writeFile(gameDir + "/FS.ini", "");
  ASSERT_TRUE(startUp(app));
  EXPECT_FALSE(window.openedFullscreen);
}

// With the compiler found the level directory is being listed meanwhile; the program ends
// right after, so that listing's watch and its thread must be gone by the return.
TEST_F(StartUpTest, NoWindowAtAllIsReportedAndLeavesNothingRunning) {
  window.failWindowed = true;
  window.failFullscreen = true;
  std::filesystem::create_directory(gameDir + "/levels");
  writeFile(gameDir + "/levels/a.map", "{\n}\n");
  for (const bool configured : {false, true}) {
    SCOPED_TRACE(configured ? "compiler found" : "first run");
    if (configured) configure("levels/");
    app = App{};
    EXPECT_FALSE(startUp(app));
    EXPECT_EQ(app.compilerFound, configured);
    EXPECT_EQ(watchesOpen(), 0);
  }
}

// The level directory is read whole once, while the window opens; the first pass takes that
// listing, with what changed since, and draws the same page it would have read for itself.
TEST_F(StartUpTest, FirstPassTakesTheListingReadWhileTheWindowOpened) {
  configure("levels/");
  std::filesystem::create_directory(gameDir + "/levels");
  for (const char* name : {"c", "a", "b"})
    writeFile(gameDir + "/levels/" + name + ".map", "{\n}\n");
  forgetMapListing(*app.memory.listing);
  const FileCallCount calls(gameDir + "/levels");
  ASSERT_TRUE(startUp(app));
  EXPECT_EQ(calls.directoryReads(), 1u);
  EXPECT_EQ(watchesOpen(), 2);
  std::filesystem::remove(gameDir + "/levels/b.map");  // after the read: only the watch saw it
  writeFile(gameDir + "/levels/d.map", "{\n}\n");
  press(keyEscape);
  EXPECT_TRUE(runPass(app));
  EXPECT_EQ(calls.directoryReads(), 1u);
  EXPECT_EQ(trimmedRow(lastShown(), 7), "Available levels (levels/*.map)");
  EXPECT_EQ(pageRowText(lastShown(), 9).substr(0, 2), "a ");
  EXPECT_EQ(pageRowText(lastShown(), 10).substr(0, 2), "c ");
  EXPECT_EQ(pageRowText(lastShown(), 11).substr(0, 2), "d ");
  EXPECT_EQ(trimmedRow(lastShown(), 34), "3 map files found");
}

TEST_F(StartUpTest, FirstRunReadsNoListingBeforeTheNoticePage) {
  forgetMapListing(*app.memory.listing);
  const FileCallCount calls;
  ASSERT_TRUE(startUp(app));
  EXPECT_FALSE(app.compilerFound);
  EXPECT_EQ(calls.directoryReads(), 0u);
  EXPECT_EQ(watchesOpen(), 0);
  press(keyEscape);
  EXPECT_TRUE(runPass(app));
  EXPECT_EQ(trimmedRow(lastShown(), 2).substr(0, 7), "NOTICE:");
}

TEST_F(StartUpTest, OtherKindOfWindowServesWhenTheAskedOneFails) {
  writeFile(startDir + "/FS.ini", "");
  window.failFullscreen = true;
  ASSERT_TRUE(startUp(app));
  EXPECT_FALSE(window.openedFullscreen);
}
