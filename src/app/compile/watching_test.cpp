#include "app/compile/watching.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "app/command_loop.h"
#include "app/start/startup.h"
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
  // The user's next key is pressed even while a compile only looks for a stop key.
  void pumpIfNextIsOneOf(const std::vector<std::string>&) override { pump(); }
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

// A map's texts by how many entities they hold; the stand-in writes the count it read.
static std::string mapWithEntities(int entities) {
  std::string text;
  for (int i = 0; i < entities; ++i) text += "{\n\"classname\" \"worldspawn\"\n}\n";
  return text;
}

// An editor on another thread: saves the map once while the first compile holds, having read
// it, and lets every compile go on.
struct SaveWhileCompiling {
  std::string mark, map, text;
  std::atomic<bool> done{false};
  std::thread editor;
  SaveWhileCompiling(std::string mark, std::string map, std::string text)
      : mark(std::move(mark)), map(std::move(map)), text(std::move(text)) {
    setenv("BAKE_STANDIN_READ_MARK", this->mark.c_str(), 1);
    editor = std::thread([this] {
      for (bool saved = false; !done; usleep(2000)) {
        if (access(this->mark.c_str(), F_OK) != 0) continue;
        if (!saved) std::ofstream(this->map, std::ios::binary | std::ios::trunc) << this->text;
        saved = true;
        unlink(this->mark.c_str());
      }
    });
  }
  ~SaveWhileCompiling() {
    done = true;
    editor.join();
    unsetenv("BAKE_STANDIN_READ_MARK");
  }
};

TEST_F(WatchingTest, AMapSavedDuringItsCompileIsCompiledAgainWithTheNewText) {
  SaveWhileCompiling editor(root + "/read.mark", gameDir + "/b.map", mapWithEntities(2));
  disk.changeAt[3] = save("b");
  run({keyF6, "\t", "\t", keyEscape, keyEscape});
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [./b.map] [data]",
                                                    "[bake.exe] [./b.map] [data]"}));
  EXPECT_NE(readFile(gameDir + "/b.sol").find("entities 2"), std::string::npos);
  EXPECT_EQ(trimmedRow(disk.presented.back(), 10).substr(77), "Level up-to-date");
}

TEST_F(WatchingTest, TwoSavesInOneSecondAreBothCompiled) {
  const time_t second = longAgo + 600;
  // The second save keeps the file and its size: only the time tells it.
  const std::string third = mapWithEntities(3);
  std::string secondText = mapWithEntities(2);
  secondText.resize(third.size(), ' ');
  disk.changeAt[4] = [&] { writeFile(gameDir + "/b.map", secondText, second, 100'000'000); };
  disk.changeAt[3] = [&] {  // compiled within that second, then saved again in it
    setFileTime(gameDir + "/b.sol", second, 300'000'000);
    writeFile(gameDir + "/b.map", third, second, 600'000'000);
  };
  run({keyF6, "\t", "\t", "\t", keyEscape, keyEscape});
  EXPECT_EQ(compileLog().size(), 2u);
  EXPECT_NE(readFile(gameDir + "/b.sol").find("entities 3"), std::string::npos);
}

// Each compile touches the map: only a save with another text compiles it again.
TEST_F(WatchingTest, ACompilerThatTouchesItsMapCompilesEachTextOnce) {
  setenv("BAKE_STANDIN_MODE", "touch", 1);
  // An old time, so that the touch moves the map into another second.
  disk.changeAt[7] = [&] { writeFile(gameDir + "/b.map", mapWithEntities(2), longAgo + 300); };
  disk.changeAt[4] = [&] { writeFile(gameDir + "/b.map", mapWithEntities(2)); };  // same text
  disk.changeAt[2] = [&] { writeFile(gameDir + "/b.map", mapWithEntities(3)); };
  run({keyF6, "\t", "\t", "\t", "\t", "\t", "\t", keyEscape, keyEscape});
  unsetenv("BAKE_STANDIN_MODE");
  EXPECT_EQ(compileLog().size(), 2u);
  EXPECT_NE(readFile(gameDir + "/b.sol").find("entities 3"), std::string::npos);
}

TEST(WatchingRule, ASaveIsAnotherFileSizeOrTimeToTheNanosecondAfterTheFirstLook) {
  Watching watching;
  FileStamp map;
  map.regular = true;
  map.inode = 7;
  map.size = 10;
  map.modified = {100, 5};
  EXPECT_FALSE(watchSeesSave(watching, "a.map", map));  // not watching
  startWatching(watching);
  EXPECT_FALSE(watchSeesSave(watching, "a.map", map));  // first seen: outdated before
  EXPECT_FALSE(watchSeesSave(watching, "a.map", map));  // unchanged
  const struct {
    const char* name;
    void (*change)(FileStamp&);
    bool save;
  } changes[] = {
      {"the same second, a later nanosecond", [](FileStamp& s) { s.modified.tv_nsec = 6; }, true},
      {"another file", [](FileStamp& s) { s.inode = 8; }, true},
      {"another size", [](FileStamp& s) { s.size = 11; }, true},
      {"gone", [](FileStamp& s) { s = FileStamp{}; }, true},
      {"back again", [](FileStamp& s) { s.regular = true; }, true},
      {"a new mode: only the change time moves",
       [](FileStamp& s) {
         s.changed = {200, 0};
       },
       false},
  };
  for (const auto& c : changes) {
    c.change(map);
    EXPECT_EQ(watchSeesSave(watching, "a.map", map), c.save) << c.name;
    EXPECT_FALSE(watchSeesSave(watching, "a.map", map)) << c.name << ", seen again";
  }
}

TEST(WatchingRule, TheTextLastCompiledIsKnownUntilWatchingEnds) {
  Watching watching;
  startWatching(watching);
  FileStamp after;
  after.regular = true;
  after.modified = {300, 0};
  EXPECT_FALSE(textCompiled(watching, "a.map", 42));
  noteCompiled(watching, "a.map", after, 42);
  EXPECT_TRUE(textCompiled(watching, "a.map", 42));
  EXPECT_FALSE(textCompiled(watching, "a.map", 43));
  EXPECT_FALSE(textCompiled(watching, "a.map", std::nullopt));  // unreadable: no text known
  EXPECT_FALSE(textCompiled(watching, "b.map", 42));
  EXPECT_FALSE(watchSeesSave(watching, "a.map", after));  // the map as its compile left it
  stopWatching(watching);
  startWatching(watching);
  EXPECT_FALSE(textCompiled(watching, "a.map", 42));
}
