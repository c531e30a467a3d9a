/*
 * Plays a first start from end to end: the keys are queued beforehand, the command loop then
 * consumes them, and the tests look at the rows shown, the settings file, the working directory
 * and the app's fields. A directory without the compiler must lead back to the notice, while the
 * right one must be saved and open the level browser. The expansion of "~" is checked on its own
 * through a table, and once more through the prompts.
 */
#include "app/start/first_run_setup.h"

#include "app/command_loop.h"
#include "app/start/startup.h"
#include "testing/app_test.h"

struct SetUpTest : AppTest {
  // Starts unconfigured, answers the prompts with the given lines, then leaves.
  void runSetUpWith(const std::vector<std::string>& answers) {
    // A failed ASSERT leaves just this helper, not the test that called it, so the checks after
    // the call still run.
    ASSERT_TRUE(startUp(app));
    ASSERT_FALSE(app.compilerFound);
    press(keyEnter);
    // The number of answers must fit the prompts: the level directory is asked for only once the
    // compiler was found. A surplus answer would be read as keys by the screen that follows.
    for (const std::string& answer : answers) {
      type(answer);
      press(keyEnter);
    }
    press(keyEscape);
    EXPECT_EQ(runCommandLoop(app), 0);
  }
};

// Compared with rfind(noticeStart, 0) == 0, which holds when the row begins with these words,
// whatever follows them.
static const char* const noticeStart = "NOTICE: In order to use bakeUI, you need to locate and map";

TEST_F(SetUpTest, NoticeScreenShowsUntilEscape) {
  ASSERT_TRUE(startUp(app));
  // "x" is bound to nothing here, so noticeActionOf gives Redraw and the notice comes up again;
  // Escape then ends the loop.
  press("x");
  press(keyEscape);
  EXPECT_EQ(runCommandLoop(app), 0);
  EXPECT_EQ(trimmedRow(lastShown(), 1),
            "Tiltworld Map Compiler UI (bakeUI) " BAKEUI_VERSION " - No attributes being scanned");
  EXPECT_EQ(trimmedRow(lastShown(), 2).rfind(noticeStart, 0), 0u);
  EXPECT_EQ(trimmedRow(lastShown(), 3), "locate now.");
}

TEST_F(SetUpTest, CloseButtonOnTheNoticeScreenEnds) {
  ASSERT_TRUE(startUp(app));
  press(keyClose);
  EXPECT_EQ(runCommandLoop(app), 0);
}

TEST_F(SetUpTest, WrongDirectoryWritesNothingAndNoticeReturns) {
  writeSettings("nowhere\r\nlevels/\r\n");
  runSetUpWith({root + "/nothing-here"});
  EXPECT_FALSE(app.compilerFound);
  // runSetUp stores the typed directory before it looks for the compiler, so the wrong answer
  // stays in memory while the level directory, the file and the working directory are untouched.
  EXPECT_EQ(app.settings.compilerDir, root + "/nothing-here");
  EXPECT_EQ(app.settings.levelDir, "levels/");
  EXPECT_EQ(readFile(startDir + "/bakeUI.ini"), "nowhere\r\nlevels/\r\n");
  EXPECT_EQ(workingDir(), startDir);
  EXPECT_EQ(trimmedRow(lastShown(), 2).rfind(noticeStart, 0), 0u);
}

TEST_F(SetUpTest, WrongDirectoryWithoutSettingsCreatesNoFile) {
  runSetUpWith({gameDir});  // no bake.exe there
  EXPECT_FALSE(pathExists(startDir + "/bakeUI.ini"));
}

TEST_F(SetUpTest, RightDirectoryWritesTwoLinesAndTheBrowserFollows) {
  installCompiler(gameDir);
  std::filesystem::create_directory(gameDir + "/levels");
  writeFile(gameDir + "/levels/hole01.map", "{\n}\n");
  // The leading blanks and everything from the comma on are dropped, as an answer is the first
  // field of its line.
  runSetUpWith({"  " + gameDir + ",ignored", "levels/"});
  EXPECT_TRUE(app.compilerFound);
  // The file is in the start directory although the run ends in gameDir: the settings are written
  // before the compiler directory is entered.
  EXPECT_EQ(readFile(startDir + "/bakeUI.ini"), gameDir + "\r\nlevels/\r\n");
  EXPECT_EQ(workingDir(), gameDir);
  EXPECT_EQ(app.filter, "levels/");
  EXPECT_EQ(trimmedRow(lastShown(), 7), "Available levels (levels/*.map)");
  EXPECT_EQ(trimmedRow(lastShown(), 9).substr(0, 7), "hole01 ");
  EXPECT_EQ(trimmedRow(lastShown(), 34), "1 map files found");
}

TEST_F(SetUpTest, PromptsFollowTheNoticeText) {
  installCompiler(gameDir);
  runSetUpWith({gameDir, ""});
  // The prompts were written onto page 0 below the NOTICE text, before the browser covered it.
  bool sawLevelPrompt = false;
  // The browser has covered the prompts by the end, so all presented pages are searched, not just
  // the last. The notice fills rows 2 and 3, which puts the first prompt on row 4.
  for (const auto& page : window.presented) {
    if (trimmedRow(page, 4) == "Enter Tiltworld directory: " + gameDir &&
        trimmedRow(page, 5) ==
            "If your levels are in a different directory, you may map that directory as well." &&
        trimmedRow(page, 6).rfind("Enter base level directory", 0) == 0) {
      sawLevelPrompt = true;
    }
  }
  EXPECT_TRUE(sawLevelPrompt);
}

TEST_F(SetUpTest, EmptyLevelEntryListsTheCompilerDirectory) {
  installCompiler(gameDir);
  writeFile(gameDir + "/top.map", "{\n}\n");
  // An empty level directory is a valid answer: it is saved as an empty second line, and the empty
  // filter lists the maps of the working directory, by then the compiler's.
  runSetUpWith({gameDir, ""});
  EXPECT_EQ(readFile(startDir + "/bakeUI.ini"), gameDir + "\r\n\r\n");
  EXPECT_EQ(app.filter, "");
  EXPECT_EQ(trimmedRow(lastShown(), 9).substr(0, 4), "top ");
}

// HOME set for one test, and put back however it ends.
struct HomeFor {
  // The old value is copied before setenv, which may invalidate the pointer from getenv. The had
  // flag keeps an unset HOME apart from an empty one, so the destructor can restore either.
  explicit HomeFor(const std::string& home) {
    if (const char* old = getenv("HOME")) saved = old;
    had = getenv("HOME") != nullptr;
    setenv("HOME", home.c_str(), 1);
  }
  ~HomeFor() { had ? setenv("HOME", saved.c_str(), 1) : unsetenv("HOME"); }
  std::string saved;
  bool had = false;
};

TEST(HomeExpandedTest, TildeSlashIsTheHomeDirectoryOtherAnswersAsTyped) {
  struct Case {
    const char* line;
    const char* home;
    const char* expected;
  };
  // A closing slash of home is dropped only if something follows the "~": "/" gives "/tw" for
  // "~/tw" but stays "/" for "~". The quoted row loses its quotes yet keeps the "~".
  for (const Case& c : std::vector<Case>{
           {"~/tw", "/home/ann", "/home/ann/tw"},
           {"  ~/tw,ignored", "/home/ann", "/home/ann/tw"},
           {"~", "/home/ann", "/home/ann"},
           {"~/", "/home/ann", "/home/ann/"},
           {"~/tw", "/home/ann/", "/home/ann/tw"},
           {"~/tw", "/", "/tw"},
           {"~", "/", "/"},
           {"~ann/tw", "/home/ann", "~ann/tw"},
           {"tw/~/x", "/home/ann", "tw/~/x"},
           {"\"~/tw\"", "/home/ann", "~/tw"},
           {"~/tw", nullptr, "~/tw"},
           {"~/tw", "", "~/tw"},
           {"", "/home/ann", ""},
       }) {
    EXPECT_EQ(homeExpanded(c.line, c.home), c.expected)
        << c.line << " with home " << (c.home ? c.home : "(none)");
  }
}

TEST_F(SetUpTest, TildeAnswersAreWrittenAsTheHomeDirectory) {
  const std::string home = root + "/home";
  std::filesystem::create_directories(home + "/game/levels");
  installCompiler(home + "/game");
  // Must outlive the run below, because HOME is read anew for each answer while the loop is
  // running.
  const HomeFor homeForThisTest(home);
  runSetUpWith({"~/game", "~/game/levels/"});
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(readFile(startDir + "/bakeUI.ini"), home + "/game\r\n" + home + "/game/levels/\r\n");
  EXPECT_EQ(workingDir(), home + "/game");
}

TEST_F(SetUpTest, WrittenSettingsAreReadBackAtTheNextStart) {
  installCompiler(gameDir);
  std::filesystem::create_directory(gameDir + "/my levels");
  runSetUpWith({gameDir, "my levels/"});
  closeScreen();
  // The first run moved into gameDir, but bakeUI.ini lies in the start directory. With a fresh App
  // as well, the values checked below can come from nowhere but that file.
  ASSERT_EQ(chdir(startDir.c_str()), 0);
  app = App{};
  ASSERT_TRUE(startUp(app));
  EXPECT_TRUE(app.compilerFound);
  EXPECT_EQ(app.settings.compilerDir, gameDir);
  EXPECT_EQ(app.filter, "my levels/");
}
