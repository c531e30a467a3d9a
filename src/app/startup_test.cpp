/*
 * Runs startUp against settings, marker and compiler files laid out on disk, then looks at the
 * state it leaves: app, the working directory, the screen pages and the window. The cases turn on
 * which directory a relative name is resolved from, since startUp moves into the compiler's
 * directory only when the compiler is found there. The window can be told to fail, which covers
 * both the fallback and the one way startUp returns false.
 */
#include "app/startup.h"

#include "browser/screen_layout.h"
#include "testing/app_test.h"

using StartUpTest = AppTest;

// One settings file with the two values expected after parsing and defaults; name only labels a
// failure.
struct SettingsCase {
  const char* name;
  const char* content;  // nullptr: no settings file
  const char* compilerDir;
  const char* levelDir;
};

// A comma ends a field just as a line end does: "ga,me" fills both settings, and the "levels/"
// line is never read. An empty first line still uses up the first field, so "levels/" stays the
// second.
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
    // startUp sets compilerFound and filter only when it finds a compiler and never clears them,
    // so each case needs a fresh state.
    resetAppState();
    std::filesystem::remove(startDir + "/bakeUI.ini");
    if (c.content) writeSettings(c.content);
    ASSERT_TRUE(startUp());
    EXPECT_EQ(app.settings.compilerDir, c.compilerDir);
    EXPECT_EQ(app.settings.levelDir, c.levelDir);
    EXPECT_FALSE(app.compilerFound);  // no bake.exe anywhere here
    // The level directory is known from the settings but becomes the filter only with a compiler.
    EXPECT_EQ(app.filter, "");
    EXPECT_EQ(workingDir(), startDir);
    closeScreen();
  }
}

TEST_F(StartUpTest, FoundCompilerBecomesTheWorkingDirectory) {
  configure("levels/");
  ASSERT_TRUE(startUp());
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(workingDir(), gameDir);
  EXPECT_EQ(app.filter, "levels/");
  EXPECT_EQ(app.selectedIndex, 1u);
  EXPECT_EQ(screen.workPage, 1);
  EXPECT_EQ(screen.visiblePage, 0);
  EXPECT_FALSE(pathExists(startDir + "/bake.exe"));
}

// The two relative paths have different bases: "../game" is resolved before the directory changes,
// "levels/" after it.
TEST_F(StartUpTest, RelativeDirectoriesFollowStartAndCompilerDirectories) {
  installCompiler(gameDir);
  std::filesystem::create_directory(gameDir + "/levels");
  writeFile(gameDir + "/levels/a.map", "{\n}\n");
  writeSettings("../game\r\nlevels/\r\n");  // the compiler dir is taken from the start dir
  ASSERT_TRUE(startUp());
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(workingDir(), gameDir);
  EXPECT_TRUE(pathExists(app.filter + "a.map"));  // the level dir from the compiler dir
}

// The setting keeps its slash as written; a doubled slash in a POSIX path counts as one. The file
// has no second line, so the filter is the default "./".
TEST_F(StartUpTest, TrailingSeparatorIsKeptAndStillFindsTheCompiler) {
  installCompiler(gameDir);
  writeSettings(gameDir + "/\r\n");
  ASSERT_TRUE(startUp());
  EXPECT_EQ(app.settings.compilerDir, gameDir + "/");
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(app.filter, "./");
}

// Both "game" and "game\" hold a compiler, so if the backslash were trimmed one would still be
// found, and only the working directory tells them apart.
TEST_F(StartUpTest, TrailingBackslashIsNotASeparatorHere) {
  std::filesystem::create_directory(root + "/game\\");
  installCompiler(root + "/game\\");
  installCompiler(gameDir);
  writeSettings(gameDir + "\\\r\n");
  ASSERT_TRUE(startUp());
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(workingDir(), gameDir + "\\");  // "game\" + "/bake.exe", nothing trimmed
}

TEST_F(StartUpTest, MissingCompilerLeavesEverythingAsItWas) {
  writeSettings(gameDir + "\r\nlevels/\r\n");
  ASSERT_TRUE(startUp());
  EXPECT_FALSE(app.compilerFound);
  EXPECT_EQ(app.filter, "");
  EXPECT_EQ(workingDir(), startDir);
  EXPECT_EQ(readFile(startDir + "/bakeUI.ini"), gameDir + "\r\nlevels/\r\n");  // not rewritten
}

TEST_F(StartUpTest, WindowCarriesTheTitleFromItsFirstAppearance) {
  ASSERT_TRUE(startUp());
  EXPECT_EQ(window.caption, programTitle);
  // Spelled out beside programTitle, so a new version number has to be entered here as well.
  EXPECT_EQ(window.caption, "Tiltworld Map Compiler UI (bakeUI) 0.15");
  EXPECT_FALSE(window.openedFullscreen);
}

TEST_F(StartUpTest, EmptyMarkerFileInTheStartDirectoryMeansFullscreen) {
  writeFile(startDir + "/FS.ini", "");
  ASSERT_TRUE(startUp());
  EXPECT_TRUE(window.openedFullscreen);
}

// The marker's name is relative and is looked up before startUp enters the compiler's directory,
// where this one lies.
TEST_F(StartUpTest, MarkerInTheCompilerDirectoryDoesNotCount) {
  configure("./");
  writeFile(gameDir + "/FS.ini", "");
  ASSERT_TRUE(startUp());
  EXPECT_FALSE(window.openedFullscreen);
}

// With both kinds of window failing, startUp returns before it reads the settings.
TEST_F(StartUpTest, NoWindowAtAllIsReported) {
  window.failWindowed = true;
  window.failFullscreen = true;
  EXPECT_FALSE(startUp());
}

// The marker is only a wish: when fullscreen fails, an ordinary window still counts as success.
TEST_F(StartUpTest, OtherKindOfWindowServesWhenTheAskedOneFails) {
  writeFile(startDir + "/FS.ini", "");
  window.failFullscreen = true;
  ASSERT_TRUE(startUp());
  EXPECT_FALSE(window.openedFullscreen);
}
