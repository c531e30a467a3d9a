#include "app/watching.h"

#include <functional>
#include <map>

#include "app/command_loop.h"
#include "app/startup.h"
#include "testing/app_test.h"

// Keys as a user presses them, with changes made on disk by another program in between: a
// change runs when the script has that many keys left.
struct WindowWithDiskChanges : HeadlessWindow {
  std::map<size_t, std::function<void()>> changeAt;
  void pump() override {
    const auto change = changeAt.find(script.size());
    if (change != changeAt.end()) {
      change->second();
      changeAt.erase(change);
    }
    HeadlessWindow::pump();
  }
};

struct WatchingTest : AppTest {
  WindowWithDiskChanges disk;
  time_t longAgo = time(nullptr) - 3600;

  void SetUp() override {
    AppTest::SetUp();
    useWindowBackend(&disk);
    configure("./");
    for (const char* name : {"a", "b"}) {
      writeFile(gameDir + "/" + name + ".map", "{\n\"classname\" \"worldspawn\"\n}\n", longAgo);
      writeFile(gameDir + "/" + name + ".sol", "SOL\n", longAgo + 60);
    }
  }
  void TearDown() override {
    closeScreen();
    AppTest::TearDown();
  }
  // The map saved by an editor: newer than its compiled level.
  std::function<void()> save(const std::string& name) {
    return [this, name] {
      writeFile(gameDir + "/" + name + ".map", "{\n\"classname\" \"worldspawn\"\n}\n");
    };
  }
  void run(std::initializer_list<Key> keys) {
    disk.script.insert(disk.script.end(), keys);
    ASSERT_TRUE(startUp());
    EXPECT_EQ(runCommandLoop(), 0);
  }
  std::string bottomRow() { return trimmedRow(disk.presented.back(), 37); }
};

TEST_F(WatchingTest, ASavedMapIsCompiledByItselfWhileWatching) {
  // F6, then the save, then a key that does nothing; Escape ends watching, the next Escape bakeUI.
  disk.changeAt[3] = save("b");
  std::string shownWhileWatching;
  disk.changeAt[2] = [&] { shownWhileWatching = trimmedRow(disk.presented.back(), 37); };
  run({keyF6, "\t", "\t", keyEscape, keyEscape});
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [./b.map] [data]"}));
  EXPECT_EQ(shownWhileWatching.rfind("Watching", 0), 0u) << shownWhileWatching;
  EXPECT_EQ(bottomRow(), "");  // Escape turned it off
}

TEST_F(WatchingTest, NothingIsCompiledByItselfWhileNotWatching) {
  disk.changeAt[2] = save("b");
  run({keyF6, keyF6, "\t", "\t", keyEscape});  // on and off again before the save
  EXPECT_TRUE(compileLog().empty());
}

TEST_F(WatchingTest, OnlyWhatChangesWhileWatchingAndOnlyOncePerSave) {
  // Outdated before watching began: left alone. Saved, but still unbalanced: the compile fails
  // and is not tried again until the next save.
  writeFile(gameDir + "/a.map", "{\n", longAgo + 120);
  disk.changeAt[6] = save("b");
  disk.changeAt[4] = [this] { writeFile(gameDir + "/a.map", "{\n"); };
  run({keyF6, "\t", "\t", "\t", "\t", "\t", keyEscape, keyEscape});
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [./b.map] [data]",
                                                    "[bake.exe] [./a.map] [data]"}));
}

TEST(WatchingRule, CompilesOutdatedRowsThatChangedSinceSeenOncePerMapDate) {
  Watching watching;
  LevelRow row;
  row.mapDate = 100;
  row.compiledDate = 50;
  EXPECT_FALSE(watchWantsCompile(watching, "a.map", row));  // not watching
  startWatching(watching);
  EXPECT_FALSE(watchWantsCompile(watching, "a.map", row));  // first seen: outdated before
  EXPECT_FALSE(watchWantsCompile(watching, "a.map", row));  // unchanged
  row.mapDate = 101;
  EXPECT_TRUE(watchWantsCompile(watching, "a.map", row));   // saved
  EXPECT_FALSE(watchWantsCompile(watching, "a.map", row));  // tried at this date already
  row.mapDate = 102;
  row.compiledDate = 102;
  EXPECT_FALSE(watchWantsCompile(watching, "a.map", row));  // changed, but up to date
  stopWatching(watching);
  startWatching(watching);
  row.mapDate = 200;
  EXPECT_FALSE(watchWantsCompile(watching, "a.map", row));  // seen afresh after a restart
}
