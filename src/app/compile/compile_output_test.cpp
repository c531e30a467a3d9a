// What a compile says and how it ended, as the user meets it: its output copied on and kept,
// the bottom row while it runs and after it failed, Ctrl+C and the close button stopping it,
// and a failed compile never leaving its level up to date.
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "app/compile/compiling.h"
#include "app/start/startup.h"
#include "testing/fault_test.h"
#include "testing/glyph_match.h"
#include "testing/standin.h"

static const Key keyInsert = extendedKey(82);  // a key that does nothing in the browser

struct CompileOutputTest : FaultTest {
  std::string pidFile;
  time_t mapTime = time(nullptr) - 3600;

  void SetUp() override {
    FaultTest::SetUp();
    pidFile = root + "/pids";
    setenv("BAKE_STANDIN_PID_FILE", pidFile.c_str(), 1);
    configure("./");
  }
  void TearDown() override {
    unsetenv("BAKE_STANDIN_PID_FILE");
    unsetenv("BAKE_STANDIN_MODE");
    FaultTest::TearDown();
  }

  void writeMap(const std::string& name) {
    writeFile(gameDir + "/" + name + ".map", "{\n\"classname\" \"worldspawn\"\n}\n", mapTime);
  }
  void start(const char* mode) {
    setenv("BAKE_STANDIN_MODE", mode, 1);
    ASSERT_TRUE(startUp(app));
  }
  Color inkOf(int row, int column = 1) const {
    Color foreground, background;
    cellColors(lastShown(), row, column, foreground, background);
    return foreground;
  }
  std::vector<pid_t> standinPids() const { return notedPids(pidFile); }
  // Queues the key once the stand-in and its child have run a while, as a user would press it:
  // long enough for the progress line to show.
  std::thread pressWhenRunning(const Key& key) {
    return std::thread([this, key] {
      awaitPids(pidFile, 2);
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      queueKey(key);
    });
  }
};

TEST_F(CompileOutputTest, AFailedCompileIsReportedUntilTheNextKeyAndF5ShowsBothStreams) {
  writeMap("a");
  start("both");
  HangGuard guard(60);
  {
    StdoutToFile output(root + "/copied");
    EXPECT_FALSE(pass(keyEnter));
  }
  const std::string said =
      "bake.exe: compiling ./a.map\n"
      "bake.exe: error: unknown material \"mtrl/missing_stone\" in ./a.map\n"
      "bake.exe: 1 error, giving up\n"
      "bake.exe: warning: nothing written\n";
  EXPECT_EQ(readFile(root + "/copied"), said);  // copied on as the terminal would have shown it
  // F5 looks and comes back to the same page; the key after that clears the line.
  press(keyF5);
  press(keyEscape);  // read by the output view
  EXPECT_FALSE(runPass(app));
  const std::vector<uint32_t> view = lastShown();
  EXPECT_EQ(trimmedRow(view, 1).substr(0, 26), "./a.map  exit status 3  0.") << trimmedRow(view, 1);
  EXPECT_EQ(trimmedRow(view, 2), "bake.exe: compiling ./a.map");
  EXPECT_EQ(trimmedRow(view, 3),
            "bake.exe: error: unknown material \"mtrl/missing_stone\" in ./a.map");
  EXPECT_EQ(trimmedRow(view, 5), "bake.exe: warning: nothing written");
  EXPECT_FALSE(pass(keyDown));
  EXPECT_EQ(shownRow(37), "Compile failed: ./a.map (exit status 3)  <F5> Show output");
  EXPECT_EQ(inkOf(37), colorLightRed);
  EXPECT_EQ(shownStatus(9), "Needs to be compiled");
  EXPECT_FALSE(pass(keyDown));
  EXPECT_EQ(shownRow(37), "");
}

// The page after a compile that went well is the page without one: nothing new on it but, after
// a batch, its outcome on row 37 until the next key.
TEST_F(CompileOutputTest, CompilesThatSucceedLeaveThePageAsItAlwaysWas) {
  writeMap("a");
  writeMap("b");
  start("");
  HangGuard guard(60);
  struct Command {
    Key key;
    int passesWithoutKey;  // a batch's announcing and compiling passes read none
    std::string outcome;   // what row 37 says after it, up to its seconds
  };
  for (const Command& command : {Command{keyEnter, 0, ""}, Command{keyF2, 2, "2 compiled in "}}) {
    SCOPED_TRACE(command.passesWithoutKey);
    {
      StdoutToFile output(root + "/copied");
      EXPECT_FALSE(pass(command.key));
      for (int i = 0; i < command.passesWithoutKey; ++i) EXPECT_FALSE(runPass(app));
    }
    EXPECT_FALSE(pass(keyInsert));  // the page after the command
    EXPECT_EQ(shownRow(37).substr(0, command.outcome.size()), command.outcome);
    if (!command.outcome.empty()) {
      EXPECT_EQ(inkOf(37), colorGreen);
      EXPECT_FALSE(pass(keyInsert));  // the key took the outcome away
    }
    const std::vector<uint32_t> afterCompile = lastShown();
    EXPECT_FALSE(pass(keyInsert));  // a key that does nothing: the same page, drawn afresh
    EXPECT_TRUE(afterCompile == lastShown());
    EXPECT_EQ(shownRow(37), "");
    EXPECT_EQ(shownStatus(9), "Level up-to-date");
  }
  EXPECT_EQ(shownStatus(10), "Level up-to-date");  // the batch compiled it
}

TEST_F(CompileOutputTest, AFailedCompileNeverLeavesItsLevelUpToDate) {
  struct Case {
    const char* name;
    const char* mode;
    bool compiledBefore;  // an up-to-date compiled file was there
    const char* statusAfter;
    bool compiledTouched;  // its time was put back
  };
  const Case cases[] = {
      {"crashes half-way through a new file", "halfcrash", false, "Level outdated", true},
      {"crashes half-way through an old file", "halfcrash", true, "Level outdated", true},
      {"fails without writing", "fail", true, "Level up-to-date", false},
  };
  writeMap("a");
  const std::string compiled = gameDir + "/a.sol";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(compiled);
    if (c.compiledBefore) writeFile(compiled, "SOL\n", mapTime + 60);
    start(c.mode);
    HangGuard guard(60);
    {
      StdoutToFile output(root + "/copied");
      EXPECT_FALSE(pass(keyEnter));
    }
    EXPECT_FALSE(pass(keyInsert));
    EXPECT_EQ(shownStatus(9), c.statusAfter);
    ASSERT_TRUE(pathExists(compiled));  // never deleted
    struct stat status;
    ASSERT_EQ(stat(compiled.c_str(), &status), 0);
    if (c.compiledTouched) {
      EXPECT_EQ(status.st_mtime, mapTime - 1);
    } else {
      EXPECT_EQ(status.st_mtime, mapTime + 60);
    }
    EXPECT_EQ(readFile(gameDir + "/a.map"), "{\n\"classname\" \"worldspawn\"\n}\n");
    closeScreen();
  }
  EXPECT_EQ(shownRow(37), "Compile failed: ./a.map (exit status 3)  <F5> Show output");
}

TEST_F(CompileOutputTest, CtrlCStopsTheCompileAndItsChildAndTheLoopGoesOn) {
  writeMap("a");
  start("family");
  HangGuard guard(60);
  std::thread user = pressWhenRunning(keyCtrlC);
  {
    StdoutToFile output(root + "/copied");
    EXPECT_FALSE(pass(keyEnter));
  }
  user.join();
  EXPECT_FALSE(pass(keyInsert));
  ASSERT_EQ(standinPids().size(), 2u);
  for (pid_t pid : standinPids()) EXPECT_TRUE(endsSoon(pid)) << pid;
  EXPECT_EQ(shownRow(37), "Compile failed: ./a.map (stopped)  <F5> Show output");
  EXPECT_EQ(shownStatus(9), "Needs to be compiled");
  // The progress line showed while it ran, with the compiler's latest line.
  bool progressShown = false;
  for (const auto& page : window.presented) {
    const std::string bottom = trimmedRow(page, 37);
    if (bottom.rfind("Compiling ./a.map  ", 0) == 0 &&
        bottom.find("s  bake.exe: loading data") != std::string::npos) {
      progressShown = true;
    }
  }
  EXPECT_TRUE(progressShown);
  // Outside a compile Ctrl+C does nothing but clear the line, as any key.
  const std::vector<uint32_t> before = lastShown();
  EXPECT_FALSE(pass(keyCtrlC));
  EXPECT_FALSE(pass(keyInsert));
  EXPECT_EQ(shownRow(37), "");
  for (int row = 1; row < 37; ++row) EXPECT_EQ(shownRow(row), trimmedRow(before, row)) << row;
}

TEST_F(CompileOutputTest, CtrlCEndsABatchThereAndTheClosingPassIsDrawn) {
  for (const char* name : {"a", "b", "c"}) writeMap(name);
  start("family");
  HangGuard guard(60);
  std::thread user = pressWhenRunning(keyCtrlC);
  {
    StdoutToFile output(root + "/copied");
    EXPECT_FALSE(pass(keyF2));
    EXPECT_FALSE(runPass(app));  // announcing
    EXPECT_FALSE(runPass(app));  // compiling: stopped in its first compile
  }
  user.join();
  EXPECT_FALSE(pass(keyInsert));       // the closing pass
  EXPECT_EQ(compileLog().size(), 1u);  // the rest of the batch was left out
  EXPECT_EQ(shownRow(37), "Compile failed: ./a.map (stopped)  <F5> Show output");
  for (int row = 9; row <= 11; ++row) EXPECT_EQ(shownStatus(row), "Needs to be compiled") << row;
  for (pid_t pid : standinPids()) EXPECT_TRUE(endsSoon(pid)) << pid;
}

TEST_F(CompileOutputTest, TheCloseButtonStopsTheCompileAndEndsBakeUI) {
  writeMap("a");
  start("family");
  HangGuard guard(60);
  std::thread user = pressWhenRunning(keyClose);
  {
    StdoutToFile output(root + "/copied");
    press(keyEnter);
    EXPECT_EQ(runCommandLoop(app), 0);  // no Escape needed
  }
  user.join();
  for (pid_t pid : standinPids()) EXPECT_TRUE(endsSoon(pid)) << pid;
}

TEST_F(CompileOutputTest, ABatchTellsHowManyFailedAndF1ListsTheKeys) {
  for (const char* name : {"a", "b", "c"}) writeMap(name);
  writeFile(gameDir + "/b.map", "{\n", mapTime);  // braces that do not balance
  start("");
  HangGuard guard(60);
  {
    StdoutToFile output(root + "/copied");
    EXPECT_FALSE(pass(keyF2));
    EXPECT_FALSE(runPass(app));
    EXPECT_FALSE(runPass(app));
  }
  press(keyF1);
  press("x");
  EXPECT_FALSE(runPass(app));  // the closing pass, then the key list until "x"
  EXPECT_EQ(shownRow(1), "bakeUI keys");
  const std::vector<uint32_t> closing = window.presented[window.presented.size() - 2];
  EXPECT_EQ(trimmedRow(closing, 37), "1 of 3 compiles failed  <F5> Show output");
  EXPECT_EQ(trimmedRow(closing, 10).substr(77), "Needs to be compiled");
  EXPECT_FALSE(pass(keyInsert));
  EXPECT_EQ(shownRow(37), "1 of 3 compiles failed  <F5> Show output");
  press(keyF1);
  press(keyClose);
  EXPECT_TRUE(runPass(app));  // the close button on the key list ends bakeUI
}

// A goal radius upgrade that cannot be carried out is told on the bottom row like a failed
// compile, though the compile after it went well.
TEST_F(CompileOutputTest, AnUpgradeThatCouldNotBeMadeIsReported) {
  const std::string name = std::string(236, 'm');  // no room left for the upgrade's temp name
  writeFile(gameDir + "/" + name + ".map",
            "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n", mapTime);
  start("");
  HangGuard guard(60);
  {
    StdoutToFile output(root + "/copied");
    EXPECT_FALSE(pass(keyEnter));
  }
  EXPECT_FALSE(pass(keyInsert));
  EXPECT_EQ(shownStatus(9), "Level up-to-date");
  const std::string why = " (its name leaves no room for the backup)";
  EXPECT_EQ(shownRow(37), "Goal radius upgrade failed: ..." +
                              ("./" + name + ".map").substr(242 - (100 - 31 - why.size())) + why);
  EXPECT_EQ(inkOf(37), colorLightRed);
}

// A 100 GB sparse map: its holes are passed over, and a stop key between two reads ends the
// command before its compile, however long the rest of the map would take.
TEST_F(CompileOutputTest, AHugeSparseMapIsReadAtOnceAndAStopKeyEndsItsRead) {
  constexpr uint64_t tenGigabytes = 10ull << 30;
  const std::string goalClass = "\"classname\" \"info_player_deathmatch\"";
  const std::string huge = gameDir + "/huge.map";
  if (!writeSparseFile(
          huge, {{0, "{\n" + goalClass + "\n"}, {10 * tenGigabytes, "\n\"radius\" \"0.125\"\n}\n"}},
          10 * tenGigabytes + 64)) {
    GTEST_SKIP() << "no sparse files here";
  }
  start("fail");  // ends before it reads the map
  HangGuard guard(60);
  press(keyEnter);
  press("n");
  EXPECT_FALSE(runPass(app));
  bool asked = false;
  for (const auto& page : window.presented) {
    asked = asked ||
            trimmedRow(page, 36).rfind("Old Tiltgreen goal radii detected for ./huge.map", 0) == 0;
  }
  EXPECT_TRUE(asked);
  EXPECT_EQ(compileLog().size(), 1u);
  std::vector<std::pair<uint64_t, std::string>> pieces;
  for (uint64_t i = 0; i < 10; ++i) pieces.push_back({i * tenGigabytes, "{\n}\n"});
  ASSERT_TRUE(writeSparseFile(huge, pieces, 10 * tenGigabytes));
  press(keyEnter);
  press(keyCtrlC);  // queued while the map is read
  EXPECT_FALSE(runPass(app));
  EXPECT_FALSE(pass(keyInsert));
  EXPECT_EQ(shownRow(37), "Not compiled: ./huge.map (stopped)");
  EXPECT_EQ(inkOf(37), colorLightRed);
  EXPECT_EQ(compileLog().size(), 1u);
  // Escape and the close button stop it too, and then end bakeUI.
  for (const Key& key : {keyEscape, keyClose}) {
    if (key == keyClose) {
      closeScreen();
      start("fail");
    }
    press(keyEnter);
    press(key);
    EXPECT_TRUE(runPass(app));
    EXPECT_EQ(compileLog().size(), 1u);
  }
}
