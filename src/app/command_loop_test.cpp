/*
 * Checks the key handling and the command loop at three depths. The table tests fill the app state
 * by hand and pass single keys to dispatchKey, then look at the state, the files on disk and the
 * log of compiler calls. The loop tests queue keys before calling runCommandLoop, so it never
 * waits for input that nobody sends, and read the pages the fake window recorded; a script
 * therefore has to finish with a key that ends the program. The last group runs the loop on a
 * second thread against a mounted share that can be made to hang, so there the recorded pages are
 * read under the screen lock.
 */
#include "app/command_loop.h"

#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>

#include "app/start/startup.h"
#include "browser/screen_layout.h"
#include "testing/app_test.h"
#include "testing/fuse_share.h"

using CommandTableTest = AppTest;

// One selection key with the state before it and the row expected after it. Rows count from 1, and
// 0 means no row is selected.
struct MoveCase {
  const char* name;
  Key key;
  uint32_t selected;
  uint32_t listed;
  uint32_t expected;
};

// A page is 24 rows: Page Up from 26 gives 2, while from 24 or 25 it stops at row 1. Down and Page
// Down are bounded by the number listed, so 20 + 24 in a list of 40 gives 40, an empty list gives
// 0, and a selection of 50 left over from a longer list comes back to 40. Page Up has a lower
// bound of 1 even when nothing is listed, whereas Up from 0 stays at 0.
TEST_F(CommandTableTest, SelectionMovesAndClamps) {
  const MoveCase cases[] = {
      {"Up on row 1", keyUp, 1, 10, 1},
      {"Up", keyUp, 5, 10, 4},
      {"Up from 0 stays", keyUp, 0, 0, 0},
      {"Down", keyDown, 3, 10, 4},
      {"Down on the last row", keyDown, 10, 10, 10},
      {"Down in an empty list", keyDown, 1, 0, 0},
      {"Page Up from 24", keyPageUp, 24, 40, 1},
      {"Page Up from 25", keyPageUp, 25, 40, 1},
      {"Page Up from 26", keyPageUp, 26, 40, 2},
      {"Page Up from 0", keyPageUp, 0, 0, 1},
      {"Page Down", keyPageDown, 1, 40, 25},
      {"Page Down past the end", keyPageDown, 20, 40, 40},
      {"Page Down in an empty list", keyPageDown, 1, 0, 0},
      {"Page Down beyond a shrunk list", keyPageDown, 50, 40, 40},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    app.selectedIndex = c.selected;
    app.shown.listedCount = c.listed;
    EXPECT_FALSE(dispatchKey(app, c.key));
    EXPECT_EQ(app.selectedIndex, c.expected);
  }
}

// One key applied to a filter text. The flag selectsFirst tells whether the key counts as an edit,
// which puts the selection back on row 1.
struct FilterCase {
  const char* name;
  const char* before;
  Key key;
  const char* after;
  bool selectsFirst;
};

// A key is appended when it is a whole printable UTF-8 character, so lone bytes such as 128 or 255
// are refused, and so is the well-formed two-byte sequence of a C1 control. Backspace removes one
// whole character where the end of the text is valid UTF-8 and a single byte where it is not:
// after "a", an umlaut and a stray lead byte, only the stray byte goes. Backspace on an empty
// filter leaves the text alone but still selects row 1.
TEST_F(CommandTableTest, FilterTakesPrintableCharactersOnly) {
  const FilterCase cases[] = {
      {"typed umlaut", "h", "\xc3\xb6", "h\xc3\xb6", true},
      {"typed euro", "", "\xe2\x82\xac", "\xe2\x82\xac", true},
      {"Backspace takes a whole character", "h\xc3\xb6", keyBackspace, "h", true},
      {"Backspace takes a four-byte character", "x\xf0\x9f\x98\x80", keyBackspace, "x", true},
      {"Backspace takes one byte that is not UTF-8", "levels/\x94", keyBackspace, "levels/", true},
      {"Backspace after a cut character", "a\xc3\xb6\xc3", keyBackspace, "a\xc3\xb6", true},
      {"a C1 control", "a", "\xc2\x85", "a", false},
      {"Backspace", "levels/a", keyBackspace, "levels/", true},
      {"Backspace on empty", "", keyBackspace, "", true},
      {"letter", "lev", "e", "leve", true},
      {"slash", "levels", "/", "levels/", true},
      {"backslash", "levels", "\\", "levels\\", true},
      {"blank", "a", " ", "a ", true},
      {"tilde", "a", "~", "a~", true},
      {"byte 127", "a", "\x7f", "a", false},
      {"byte 128", "a", "\x80", "a", false},
      {"single 255", "a", "\xff", "a", false},
      {"tab", "a", "\t", "a", false},
      {"Ctrl+A", "a", "\x01", "a", false},
      {"Left", "a", keyLeft, "a", false},
      {"F2", "a", keyF2, "a", false},
      {"Shift+F2", "a", extendedKey(85), "a", false},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    app.filter = c.before;
    // Row 7 is neither the first row nor outside the 10 listed, so a reset to row 1 can be told
    // from a key that left the selection alone.
    app.selectedIndex = 7;
    app.shown.listedCount = 10;
    EXPECT_FALSE(dispatchKey(app, c.key));
    EXPECT_EQ(app.filter, c.after);
    EXPECT_EQ(app.selectedIndex, c.selectsFirst ? 1u : 7u);
  }
}

TEST_F(CommandTableTest, EscapeAndCloseEndTheProgram) {
  for (const Key& key : {keyEscape, keyClose}) {
    EXPECT_TRUE(dispatchKey(app, key));
  }
}

// No page is drawn here, so the fields Enter relies on are filled in by hand: the path, the name,
// the held directory and the permission. The same key is sent twice with nothing but mayCompile
// changed, which ties the different results to that flag.
TEST_F(CommandTableTest, EnterCompilesOnlyWhenTheRowAllowsIt) {
  installCompiler(startDir);
  writeFile("a b.map", "{\n}\n");
  app.shown.selectedPath = "a b.map";
  app.shown.selectedName = "a b.map";
  app.shown.dir = holdDirectory("");  // as the pass that drew the row left it
  app.shown.mayCompile = false;
  EXPECT_FALSE(dispatchKey(app, keyEnter));
  EXPECT_FALSE(pathExists("a b.sol"));
  EXPECT_TRUE(compileLog().empty());

  app.shown.mayCompile = true;
  EXPECT_FALSE(dispatchKey(app, keyEnter));
  EXPECT_TRUE(pathExists("a b.sol"));
  // The log puts brackets around each argument, so this also shows that a map name with a blank
  // reaches the compiler as one argument.
  EXPECT_EQ(compileLog(), std::vector<std::string>{"[bake.exe] [a b.map] [data]"});
}

TEST_F(CommandTableTest, DeleteRemovesOnlyAttributeCacheFiles) {
  std::filesystem::create_directory("levels");
  for (const char* name : {".a-classname.dat", ".b-origin.dat", "levels/.c-radius.dat", "keep.dat",
                           "a.map", "b.map", "x.y.dat", "levels/a.map", "levels/c.map"}) {
    writeFile(name, "3\r\n");
  }
  app.filter = "";
  EXPECT_FALSE(dispatchKey(app, keyDelete));
  EXPECT_FALSE(pathExists(".a-classname.dat"));
  EXPECT_FALSE(pathExists(".b-origin.dat"));
  EXPECT_TRUE(pathExists("levels/.c-radius.dat"));  // another directory
  for (const char* kept : {"keep.dat", "a.map", "x.y.dat", "levels/a.map"}) {
    EXPECT_TRUE(pathExists(kept)) << kept;
  }

  app.filter = "levels/";
  EXPECT_FALSE(dispatchKey(app, keyDelete));
  EXPECT_FALSE(pathExists("levels/.c-radius.dat"));
  EXPECT_TRUE(pathExists("levels/a.map"));
}

TEST_F(CommandTableTest, DeleteWithAPartialNameKeepsNonCacheMatches) {
  writeFile("x.y.dat", "1\r\n");   // matches "x.*.dat" but is not a cache file
  writeFile(".x-a.dat", "1\r\n");  // a cache file, but not under the filter "x"
  app.filter = "x";
  dispatchKey(app, keyDelete);
  EXPECT_TRUE(pathExists("x.y.dat"));
  EXPECT_TRUE(pathExists(".x-a.dat"));
}

// With the filter on a directory shared with other programs, only the caches of its maps go.
TEST_F(CommandTableTest, DeleteRemovesOnlyTheCachesOfTheMapsThere) {
  const std::string shared = root + "/shared";
  std::filesystem::create_directory(shared);
  for (const char* name : {"a.map", "my-level.map", "b.map.txt"})
    writeFile(shared + "/" + name, "{}\n");
  // A cache name is a dot, a map's base name, "-", an attribute and ".dat". Since both names may
  // hold a "-", neither the first nor the last one marks the border reliably:
  // ".my-level-radius.dat" cut at the first would belong to a map "my", and ".a-x-y.dat" cut at
  // the last to a map "a-x". What counts is that some map there has the base name in front of a
  // "-", with the same letter case, and that the attribute is not empty.
  const struct {
    const char* name;
    bool deleted;
  } cases[] = {
      {".a-radius.dat", true},          {".a-x-y.dat", true},  // an attribute holding "-"
      {".my-level-radius.dat", true},                          // a base name holding "-"
      {".my-radius.dat", false},                               // no map "my"
      {".important-config.dat", false}, {".a.dat", false},    {".a-.dat", false},
      {".b-radius.dat", false},  // b.map.txt is not a map
      {".A-radius.dat", false},  // another base name
      {".b.map-radius.dat", false},
  };
  for (const auto& c : cases) writeFile(shared + "/" + c.name, "3\r\n");
  for (const std::string& filter : {std::string("../shared/"), shared + "/"}) {
    SCOPED_TRACE(filter);
    // The relative filter "../shared/" is resolved against the current directory, so it leads to
    // the shared directory only from gameDir.
    ASSERT_EQ(chdir(gameDir.c_str()), 0);
    app.filter = filter;
    EXPECT_FALSE(dispatchKey(app, keyDelete));
    for (const auto& c : cases) {
      EXPECT_EQ(pathExists(shared + "/" + c.name), !c.deleted) << c.name;
    }
  }
}

using CommandPromptTest = AppTest;

// The answer is queued before F4 is dispatched because the prompt reads its keys inside that call.
// Leading blanks are dropped and the text ends at the comma, so "  origin,x" is stored as
// "origin", while the screen keeps the answer as typed.
TEST_F(CommandPromptTest, F4AsksOnTheBottomRowAndKeepsTheFirstField) {
  configure("./");
  ASSERT_TRUE(startUp(app));
  type("  origin,x");
  press(keyEnter);
  EXPECT_FALSE(dispatchKey(app, keyF4));
  EXPECT_EQ(app.attribute, "origin");
  const std::string prompt = "Which attribute do you wish to check across your maps? ";
  EXPECT_EQ(prompt.size(), 55u);
  // The 55 characters of the question and the 10 typed ones make up the 65 compared.
  EXPECT_EQ(pageRowText(pagePixels(0), 37).substr(0, 65), prompt + "  origin,x");
  EXPECT_EQ(screen.workPage, 1);
  EXPECT_EQ(screen.visiblePage, 0);

  press(keyEnter);
  dispatchKey(app, keyF4);
  EXPECT_EQ(app.attribute, "");  // an empty answer clears it
}

TEST_F(CommandPromptTest, F12WritesTheScreenIntoTheCompilerDirectory) {
  configure("./");
  ASSERT_TRUE(startUp(app));
  EXPECT_FALSE(dispatchKey(app, keyF12));
  // Comparing the exact size catches a write that was cut short, and also a change in the
  // picture's dimensions or depth, without looking at pixels.
  EXPECT_EQ(std::filesystem::file_size(gameDir + "/shot.bmp"), 1440054u);
}

using CommandLoopTest = AppTest;

// Each pass shows its page before it waits for a key, so the four queued keys give four pages, the
// one for Escape included. From row 1 the selection goes to 2, 3 and back to 2.
TEST_F(CommandLoopTest, EachKeyIsOnePassAndEscapeEndsWithStatusZero) {
  configure("./");
  for (int i = 1; i <= 3; ++i) writeFile(gameDir + "/m" + std::to_string(i) + ".map", "{\n}\n");
  ASSERT_TRUE(startUp(app));
  press(keyDown);
  press(keyDown);
  press(keyUp);
  press(keyEscape);
  // Pages shown before the loop starts are in the same record, so the count is taken as a
  // difference.
  const size_t before = window.presented.size();
  EXPECT_EQ(runCommandLoop(app), 0);
  EXPECT_EQ(window.presented.size() - before, 4u);
  EXPECT_EQ(app.selectedIndex, 2u);
  EXPECT_EQ(app.previousCount, 3u);
  EXPECT_EQ(trimmedRow(lastShown(), 34), "3 map files found");
}

// The slash turns the typed text into a directory: the heading and the listing move to sub, and
// top.map is no longer counted. The configured directory is empty here, yet the heading shows it
// as "./".
TEST_F(CommandLoopTest, TypedSlashMovesTheListingIntoASubdirectory) {
  configure("");
  std::filesystem::create_directory(gameDir + "/sub");
  writeFile(gameDir + "/top.map", "{\n}\n");
  writeFile(gameDir + "/sub/inner.map", "{\n}\n");
  ASSERT_TRUE(startUp(app));
  type("sub/");
  press(keyF12);
  press(keyEscape);
  EXPECT_EQ(runCommandLoop(app), 0);
  EXPECT_EQ(trimmedRow(lastShown(), 7), "Available levels (./sub/*.map)");
  EXPECT_EQ(pageRowText(lastShown(), 9).substr(0, 5), "inner");
  EXPECT_EQ(trimmedRow(lastShown(), 34), "1 map files found");
}

// Two encodings meet here. The filter, the file name and the compiler's argument keep the UTF-8
// bytes, while the page draws the same letter as the single byte 0x94. The fourth file has that
// raw byte in its name on disk and would look alike on the page, so finding exactly one map shows
// that matching is done on the file name's bytes and not on the drawn text.
TEST_F(CommandLoopTest, TypedUmlautFindsTheUtf8NamedMapAndCompilesItByteForByte) {
  configure("./");
  for (const char* name : {"haus.map", "hohle.map", "h\xc3\xb6hle.map", "h\x94hle.map"}) {
    writeFile(gameDir + "/" + name, "{\n}\n");
  }
  ASSERT_TRUE(startUp(app));
  press("h");
  press("\xc3\xb6");  // the ö key sends its UTF-8 bytes as one key
  press(keyEnter);
  press(keyEscape);
  EXPECT_EQ(runCommandLoop(app), 0);
  EXPECT_EQ(app.filter, "./h\xc3\xb6");
  EXPECT_EQ(trimmedRow(lastShown(), 7), "Available levels (./h\x94*.map)");
  EXPECT_EQ(trimmedRow(lastShown(), 9).substr(0, 5), "h\x94hle");
  const std::string row = trimmedRow(lastShown(), 9);
  // Offsets 30 and 33 hold the slashes of the date. If the umlaut took up two cells instead of
  // one, everything after the name would shift and other characters would stand there.
  EXPECT_EQ(row.substr(30, 1) + row.substr(33, 1), "//");  // the map date in its columns
  EXPECT_EQ(trimmedRow(lastShown(), 10), "");
  EXPECT_EQ(trimmedRow(lastShown(), 34), "1 map files found");
  EXPECT_EQ(compileLog(), std::vector<std::string>{"[bake.exe] [./h\xc3\xb6hle.map] [data]"});
}

// With no match the count on row 34 is left blank and the hint appears on row 35. Enter is still
// read as a key, but the pass that drew the empty list has cleared mayCompile, so no compiler call
// is logged.
TEST_F(CommandLoopTest, FilterMatchingNothingForbidsEnter) {
  configure("./");
  writeFile(gameDir + "/a.map", "{\n}\n");
  ASSERT_TRUE(startUp(app));
  type("zz");
  press(keyEnter);
  press(keyEscape);
  EXPECT_EQ(runCommandLoop(app), 0);
  EXPECT_FALSE(app.shown.mayCompile);
  EXPECT_EQ(trimmedRow(lastShown(), 34), "");
  EXPECT_EQ(trimmedRow(lastShown(), 35),
            "No map files exist. Adjust your filter, or make a new level/hole.");
  EXPECT_TRUE(compileLog().empty());
}

TEST_F(CommandLoopTest, CloseKeyEndsTheLoop) {
  configure("./");
  ASSERT_TRUE(startUp(app));
  press(keyClose);
  EXPECT_EQ(runCommandLoop(app), 0);
}

TEST_F(CommandLoopTest, ABatchStartsWithoutAnAllAnswerAndLeavesNoneBehind) {
  configure("./");
  ASSERT_TRUE(startUp(app));
  // Set by hand to stand for an answer left from an earlier batch. Without it the last check could
  // not tell a flag that was cleared from one that was never set.
  app.batch.upgradeAll = true;
  press(keyF3);
  press(keyEscape);
  const size_t before = window.presented.size();
  runCommandLoop(app);
  EXPECT_EQ(window.presented.size() - before, 4u);  // the key's pass and the batch's three
  EXPECT_EQ(app.batch.kind, BatchKind::None);
  EXPECT_FALSE(app.batch.upgradeAll);
}

// Delete over many caches stops at Ctrl+C: what it removed is gone, the rest stays, and
// nothing but caches of listed maps was touched.
TEST_F(CommandTableTest, DeleteStopsAtCtrlCWithTheRestLeft) {
  // The expected outcome text further down spells this total as "2,000", so the two have to change
  // together.
  constexpr int maps = 2000;
  std::filesystem::create_directory("levels");
  for (int i = 0; i < maps; ++i) {
    const std::string base = "levels/m" + std::to_string(i);
    writeFile(base + ".map", "{\n}\n");
    writeFile("levels/.m" + std::to_string(i) + "-radius.dat", "3\r\n");
  }
  writeFile("levels/.other-radius.dat", "3\r\n");  // no map of that name: not ours
  app.filter = "levels/";
  // The stop key is already waiting when Delete starts. Since some files must be gone and some
  // left, the test needs Delete to look for the key during the work, after at least one removal
  // and before the last one.
  queueKey(keyCtrlC);
  EXPECT_FALSE(dispatchKey(app, keyDelete));
  int left = 0;
  for (int i = 0; i < maps; ++i) {
    left += pathExists("levels/.m" + std::to_string(i) + "-radius.dat") ? 1 : 0;
    ASSERT_TRUE(pathExists("levels/m" + std::to_string(i) + ".map"));
  }
  EXPECT_GT(left, 0);
  EXPECT_LT(left, maps);
  EXPECT_TRUE(pathExists("levels/.other-radius.dat"));
  // The total counts just the caches that belong to a map in the directory; the one named "other"
  // is not among the 2,000.
  EXPECT_EQ(app.batch.compiles.outcome,
            "Stopped: " + std::to_string(maps - left) + " of 2,000 cache files removed");
  // Without a stop the next Delete takes the rest.
  EXPECT_FALSE(dispatchKey(app, keyDelete));
  for (int i = 0; i < maps; ++i)
    EXPECT_FALSE(pathExists("levels/.m" + std::to_string(i) + "-radius.dat"));
}

// Enter acts on the directory the page showed: swapped for another since, nothing is compiled.
TEST_F(CommandTableTest, EnterDoesNotCompileInADirectorySwappedSinceThePage) {
  installCompiler(startDir);
  std::filesystem::create_directories("levels");
  std::filesystem::create_directories("elsewhere");
  writeFile("levels/a.map", "{\n}\n");
  // The other directory gets a map of the same name, so the path "levels/a.map" still opens after
  // the swap. A check that the file exists would pass; only comparing the directory with the one
  // held can tell them apart.
  writeFile("elsewhere/a.map", "{\n}\n");
  app.filter = "levels/";
  app.shown.filterDir = "levels/";
  app.shown.selectedPath = "levels/a.map";
  app.shown.selectedName = "a.map";
  // Must be held before the rename, since it stands for the directory the page showed. The rename
  // moves that directory to another name, and the symlink then gives its old name to a different
  // one.
  app.shown.dir = holdDirectory("levels/");
  app.shown.mayCompile = true;
  std::filesystem::rename("levels", "shown");
  ASSERT_EQ(symlink("elsewhere", "levels"), 0);
  EXPECT_FALSE(dispatchKey(app, keyEnter));
  EXPECT_TRUE(compileLog().empty());
  EXPECT_FALSE(pathExists("elsewhere/a.sol"));
  EXPECT_NE(app.batch.compiles.outcome.find("no longer leads to the directory shown"),
            std::string::npos)
      << app.batch.compiles.outcome;
}

// A failed compile's line and the watching line are drawn in colour on row 37: the question
// and the F4 prompt that follow them stand alone on their rows, white on black.
struct PromptAfterBottomLineTest : AppTest {
  std::string question =
      "Old Tiltgreen goal radii detected for ./hole.map. Update 0.125 to 0.1375? (Y/N/All)";
  std::string prompt = "Which attribute do you wish to check across your maps? x";

  void SetUp() override {
    AppTest::SetUp();
    configure("./");
    // A goal with the old radius, then an entity never closed: its compile fails.
    writeFile(gameDir + "/hole.map",
              "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n{\n");
  }
  // All keys are scripted before start-up, including the answers that questions inside a pass will
  // read, so their order must match the order in which the program asks.
  void run(std::initializer_list<Key> keys) {
    window.script.insert(window.script.end(), keys);
    ASSERT_TRUE(startUp(app));
    EXPECT_EQ(runCommandLoop(app), 0);
  }
  // The last page shown whose row begins with the text.
  const std::vector<uint32_t>* lastPageWith(int row, const std::string& text) const {
    for (auto page = window.presented.rbegin(); page != window.presented.rend(); ++page) {
      if (trimmedRow(*page, row).rfind(text, 0) == 0) return &*page;
    }
    return nullptr;
  }
  void expectWhiteOnBlack(const std::vector<uint32_t>& page, int row, int lastColumn) {
    for (int column = 1; column <= lastColumn; ++column) {
      uint32_t foreground = 0, background = 0;
      cellColors(page, row, column, foreground, background);
      // A blank shows no foreground, so whatever colour was found for it is accepted; its
      // background must still be black. Columns count from 1, the text's index from 0.
      if (pageRowText(page, row)[size_t(column - 1)] == ' ') foreground = colorWhite;
      if (foreground == colorWhite && background == colorBlack) continue;
      ADD_FAILURE() << "row " << row << " column " << column << ": " << std::hex << foreground
                    << " on " << background;
      // One wrong cell is enough to fail, and stopping here avoids a message for each remaining
      // column.
      return;
    }
  }
  void expectQuestionAlone() {
    const std::vector<uint32_t>* page = lastPageWith(36, question);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(trimmedRow(*page, 36), question);
    // The question is on row 36, so a coloured line left over from before would show up on row 37
    // below it.
    EXPECT_EQ(trimmedRow(*page, 37), "");
    expectWhiteOnBlack(*page, 36, int(question.size()));
  }
  void expectPromptAlone() {
    const std::vector<uint32_t>* page = lastPageWith(37, prompt);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(trimmedRow(*page, 37), prompt);
    // The whole row is checked, not just the prompt's length, because a longer coloured line would
    // leave its background to the right of the text.
    expectWhiteOnBlack(*page, 37, textColumns);
  }
};

// Answering "n" leaves the old radius in the map, so the second Enter asks again, this time after
// a compile that failed. The two logged compiler calls confirm that both rounds got that far.
TEST_F(PromptAfterBottomLineTest, QuestionAfterAFailedCompile) {
  run({keyEnter, "n", keyEnter, "n", keyEscape});
  ASSERT_EQ(compileLog().size(), 2u);
  expectQuestionAlone();
}

TEST_F(PromptAfterBottomLineTest, AttributePromptAfterAFailedCompile) {
  run({keyEnter, "n", keyF4, "x", keyEnter, keyEscape});
  expectPromptAlone();
}

TEST_F(PromptAfterBottomLineTest, QuestionWhileWatching) {
  run({keyF6, keyEnter, "n", keyEscape, keyEscape});
  expectQuestionAlone();
}

// The watching line puts colour on row 37 without any compile, and the F4 prompt has to replace it
// on that same row.
TEST_F(PromptAfterBottomLineTest, AttributePromptWhileWatching) {
  run({keyF6, keyF4, "x", keyEnter, keyEscape, keyEscape});
  expectPromptAlone();
}

// The page on a share whose server stops answering: keys are read by the logic thread while the
// test thread, as the window's would, queues them and reads the presented pages.
struct HangingShareTest : AppTest {
  FuseShare share;
  // The loop's exit status arrives here. Calling get empties the future, and TearDown uses valid
  // to see whether there is still a loop to wait for.
  std::future<int> loop;

  void SetUp() override {
    AppTest::SetUp();
    // Without a mounted share no loop is started and the future stays empty; the tests then skip
    // themselves, and TearDown has nothing to wait for.
    if (!share.mounted) return;
    window.keysFromThread = true;
    writeFile(share.source.path + "/first.map", "{\n}\n");
    configure(share.mount.path + "/");
    ASSERT_TRUE(startUp(app));
    // The async launch policy forces a real second thread; a deferred call would not run until the
    // test asked for its result. The app is passed by reference because std::async copies its
    // arguments otherwise. From here on the test must not read the window's pages without the
    // lock.
    loop = std::async(std::launch::async, runCommandLoop, std::ref(app));
  }
  // The order matters: the share answers first so that a blocked loop can move on, the loop is
  // then waited for, with a close key if it has not ended after 20 seconds, and only when its
  // thread is done are the screen and the fixture taken down.
  void TearDown() override {
    share.answerAgain();  // a failed test's loop is not left waiting on the share
    if (loop.valid()) {
      if (loop.wait_for(std::chrono::seconds(20)) != std::future_status::ready) queueKey(keyClose);
      loop.wait();
    }
    closeScreen();
    AppTest::TearDown();
  }
  // Waits up to 20 s for a presented page that shows text on the row (0: on any row).
  bool shown(const std::string& text, int row = 0) {
    // 400 tries with 50 ms between them make the 20 seconds. The lock is held just while the
    // newest page is read and is released before the sleep, so that the loop's thread can present
    // the next one.
    for (int tries = 0; tries < 400; ++tries) {
      {
        std::lock_guard<std::mutex> hold(screenLock());
        if (!window.presented.empty()) {
          const auto& page = window.presented.back();
          for (int r = row == 0 ? 1 : row; r <= (row == 0 ? textRows : row); ++r) {
            if (trimmedRow(page, r).find(text) != std::string::npos) return true;
          }
        }
      }
      usleep(50'000);
    }
    return false;
  }
  // The result is fetched only if the loop has ended in time, so a hang makes this return false
  // instead of blocking. On success the future is used up, so a test may call this just once.
  bool endsWithin20s() {
    return loop.wait_for(std::chrono::seconds(20)) == std::future_status::ready && loop.get() == 0;
  }
};

TEST_F(HangingShareTest, EscapeAndTheCloseButtonStillEndBakeUI) {
  SKIP_WITHOUT_FUSE(share);
  // The listing has to be on screen before the share stops, so that the hang strikes a page that
  // is already up and not the start of the program.
  ASSERT_TRUE(shown("first "));
  share.stopAnswering();
  ASSERT_TRUE(shown("Share not answering: " + share.mount.path + "/", promptRow));
  queueKey(keyEscape);
  EXPECT_TRUE(endsWithin20s());
}

TEST_F(HangingShareTest, TheCloseButtonEndsBakeUIWhileTheShareHangs) {
  SKIP_WITHOUT_FUSE(share);
  ASSERT_TRUE(shown("first "));
  share.stopAnswering();
  ASSERT_TRUE(shown("Share not answering: ", promptRow));
  queueKey(keyClose);
  EXPECT_TRUE(endsWithin20s());
}

// After the share recovers, the page must do more than restore the old listing: the second map is
// written to the source directory, not through the mount, so it can only turn up if the listing is
// read again without a change notice.
TEST_F(HangingShareTest, ThePageFollowsTheShareAgainOnceItAnswers) {
  SKIP_WITHOUT_FUSE(share);
  ASSERT_TRUE(shown("first "));
  share.stopAnswering();
  ASSERT_TRUE(shown("Share not answering: ", promptRow));
  share.answerAgain();
  EXPECT_TRUE(shown("first "));
  writeFile(share.source.path + "/second.map", "{\n}\n");  // another machine's change: no event
  EXPECT_TRUE(shown("second "));
  {
    // The loop is still running and may present a page at any moment, so the newest one is read
    // under the lock, and the block ends before the key is queued.
    std::lock_guard<std::mutex> hold(screenLock());
    EXPECT_EQ(trimmedRow(window.presented.back(), promptRow).find("not answering"),
              std::string::npos);
  }
  queueKey(keyEscape);
  EXPECT_TRUE(endsWithin20s());
}
