#include "app/compile/watching.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

#include "app/command_loop.h"
#include "app/start/startup.h"
#include "testing/app_test.h"

// Keys as a user presses them, with changes made on disk by another program in between: a
// change runs when the script has that many keys left. As a user looking at the page would,
// the next key waits while a compile runs or a save is still settling.
struct WindowWithDiskChanges : HeadlessWindow {
  std::map<size_t, std::function<void()>> changeAt;
  // An editor on another thread saving; once it is done, a pass looks before the next key.
  std::atomic<bool> editing{false};
  bool lookedAfterEditing = true;
  const App* app = nullptr;  // the test's, whose compiles the next key waits for
  bool busy() const {
    const CompileSession& session = app->batch.compiles;
    return session.records.size() < session.planned || saveUnderWay(app->watching);
  }
  void pump() override {
    if (editing) return;
    if (!lookedAfterEditing) {
      lookedAfterEditing = true;
      wakeKeyWait();
      return;
    }
    if (busy()) return;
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
    disk.app = &app;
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
    ASSERT_TRUE(startUp(app));
    EXPECT_EQ(runCommandLoop(app), 0);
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

// F7's line stays until a key, but a compile that watching starts meanwhile tells its own.
TEST_F(WatchingTest, AWatchedCompileAfterF7TellsItsOwnOutcome) {
  const std::string game = root + "/game.sh";
  writeFile(game, "#!/bin/sh\nexit 0\n");
  chmod(game.c_str(), 0755);
  writeFile(startDir + "/play.ini", game + "\r\n");
  disk.changeAt[4] = [this] { writeFile(gameDir + "/a.map", "{\n"); };  // cannot compile
  run({keyF6, keyF7, keyF12, keyF12, keyEscape, keyEscape});  // F12 leaves the row as it is
  ASSERT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [./a.map] [data]"}));
  std::vector<std::string> rows;
  for (const std::vector<uint32_t>& page : disk.presented) {
    const std::string row = trimmedRow(page, 37);
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  }
  const auto played = std::find(rows.begin(), rows.end(), "Playing ./a.sol");
  ASSERT_NE(played, rows.end());
  ASSERT_NE(played + 1, rows.end());
  EXPECT_NE(played[1].find("a.map"), std::string::npos) << played[1];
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
  disk.changeAt[3] = [&] { writeFile(gameDir + "/b.map", mapWithEntities(3)); };
  run({keyF6, "\t", "\t", "\t", "\t", "\t", "\t", keyEscape, keyEscape});
  unsetenv("BAKE_STANDIN_MODE");
  EXPECT_EQ(compileLog().size(), 2u);
  EXPECT_NE(readFile(gameDir + "/b.sol").find("entities 3"), std::string::npos);
}

// Writes bytes to the descriptor, all of them.
static void writeAll(int fd, const std::string& bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    ASSERT_GT(wrote, 0);
    done += size_t(wrote);
  }
}

// A pause in a save, long enough for watching to look at the map several times meanwhile.
static void pauseSaving() {
  usleep(400'000);
}

// The save's file written in two halves with a pause between: the first half ends inside an
// entity, so a compile of it fails, and a whole compile reads every entity.
static void writeInTwoHalves(const std::string& path, int flags, const std::string& text) {
  const int fd = open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  const size_t half = text.size() / 2 + 3;
  writeAll(fd, text.substr(0, half));
  pauseSaving();
  writeAll(fd, text.substr(half));
  fsync(fd);
  close(fd);
}

struct EditorSave {
  const char* name;
  void (*save)(const std::string& map, const std::string& text);
};

static void PrintTo(const EditorSave& editor, std::ostream* out) {
  *out << editor.name;
}

static const EditorSave editorSaves[] = {
    {"InPlace",
     [](const std::string& map, const std::string& text) { writeInTwoHalves(map, O_TRUNC, text); }},
    {"TemporaryRenamedOverIt",
     [](const std::string& map, const std::string& text) {
       writeInTwoHalves(map + ".tmp", O_CREAT | O_EXCL, text);
       ASSERT_EQ(rename((map + ".tmp").c_str(), map.c_str()), 0);
     }},
    {"RenamedAwayWrittenAnewBackupRemoved",
     [](const std::string& map, const std::string& text) {
       ASSERT_EQ(rename(map.c_str(), (map + "~").c_str()), 0);
       usleep(50'000);
       writeInTwoHalves(map, O_CREAT | O_EXCL, text);
       ASSERT_EQ(unlink((map + "~").c_str()), 0);
     }},
    // A probe file, a backup by rename, a new file, the backup removed: an editor's default.
    {"ProbeBackupByRenameNewFile",
     [](const std::string& map, const std::string& text) {
       const std::string dir = map.substr(0, map.rfind('/') + 1);
       const int probe = open((dir + "4913").c_str(), O_CREAT | O_EXCL | O_WRONLY, 0644);
       ASSERT_GE(probe, 0);
       close(probe);
       ASSERT_EQ(unlink((dir + "4913").c_str()), 0);
       ASSERT_EQ(rename(map.c_str(), (map + "~").c_str()), 0);
       writeInTwoHalves(map, O_CREAT | O_TRUNC, text);
       ASSERT_EQ(chmod(map.c_str(), 0644), 0);
       ASSERT_EQ(unlink((map + "~").c_str()), 0);
     }},
};

struct EditorSaveTest : WatchingTest, testing::WithParamInterface<EditorSave> {};

TEST_P(EditorSaveTest, IsOneCompileOfTheWholeText) {
  writeFile(gameDir + "/b.map", mapWithEntities(1), longAgo);
  std::thread saving;
  disk.changeAt[3] = [&] {
    disk.editing = true;
    disk.lookedAfterEditing = false;
    saving = std::thread([&] {
      GetParam().save(gameDir + "/b.map", mapWithEntities(6));
      disk.editing = false;
    });
  };
  run({keyF6, "\t", keyEscape, keyEscape});
  if (saving.joinable()) saving.join();
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [./b.map] [data]"}));
  EXPECT_NE(readFile(gameDir + "/b.sol").find("entities 6"), std::string::npos)
      << readFile(gameDir + "/b.sol");
}

INSTANTIATE_TEST_SUITE_P(Editors, EditorSaveTest, testing::ValuesIn(editorSaves),
                         [](const testing::TestParamInfo<EditorSave>& info) {
                           return std::string(info.param.name);
                         });

TEST(WatchingRule, ASaveIsAnotherFileSizeOrTimeToTheNanosecondAfterTheFirstLook) {
  Watching watching;
  FileStamp map;
  map.regular = true;
  map.inode = 7;
  map.size = 10;
  map.modified = {100, 5};
  WatchClock::time_point at;
  EXPECT_FALSE(watchSeesSave(watching, "a.map", map, at));  // not watching
  startWatching(watching);
  EXPECT_FALSE(watchSeesSave(watching, "a.map", map, at));  // first seen: outdated before
  EXPECT_FALSE(watchSeesSave(watching, "a.map", map, at));  // unchanged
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
    at += std::chrono::seconds(1);
    EXPECT_FALSE(watchSeesSave(watching, "a.map", map, at)) << c.name << ", just seen";
    at += saveQuietMoment;
    EXPECT_EQ(watchSeesSave(watching, "a.map", map, at), c.save) << c.name;
    EXPECT_FALSE(watchSeesSave(watching, "a.map", map, at)) << c.name << ", seen again";
  }
}

// The looks a pass takes of one map while an editor saves it, at times from the first change:
// each look gives the map's file, whether a writer holds it, and whether it is compiled then.
struct SaveLook {
  int ms;
  int size;  // -1: the map is not there
  bool writing;
  bool compiled;
};

static std::vector<bool> compiledAtLooks(const std::vector<SaveLook>& looks) {
  Watching watching;
  startWatching(watching);
  FileStamp map;
  map.regular = true;
  map.inode = 1;
  map.size = 5;
  const WatchClock::time_point start;
  watchSeesSave(watching, "a.map", map, start - std::chrono::seconds(5));
  std::vector<bool> compiled;
  for (const SaveLook& look : looks) {
    map = FileStamp{};
    if (look.size >= 0) {
      map.regular = true;
      map.inode = 2;
      map.size = look.size;
    }
    watching.beingWritten.clear();
    if (look.writing) watching.beingWritten.insert("a.map");
    compiled.push_back(
        watchSeesSave(watching, "a.map", map, start + std::chrono::milliseconds(look.ms)));
  }
  return compiled;
}

TEST(WatchingRule, ASaveIsCompiledOnceItsWriterClosedItAndItHeldStill) {
  const struct {
    const char* name;
    std::vector<SaveLook> looks;
  } saves[] = {{"written in place, the writer pausing for a second",
                {{0, 3, true, false},
                 {1000, 3, true, false},
                 {1100, 9, false, false},
                 {1250, 9, false, false},
                 {1300, 9, false, true},
                 {1600, 9, false, false}}},
               {"renamed away, written anew with a pause, the backup removed",
                {{0, -1, false, false},
                 {10, 0, true, false},
                 {20, 4, true, false},
                 {900, 4, true, false},
                 {950, 9, false, false},
                 {1000, 9, false, false},
                 {1160, 9, false, true}}},
               {"a whole file renamed over it", {{0, 9, false, false}, {200, 9, false, true}}},
               {"seen with no writer, still changing",
                {{0, 3, false, false},
                 {150, 6, false, false},
                 {300, 9, false, false},
                 {500, 9, false, true}}}};
  for (const auto& save : saves) {
    std::vector<bool> wanted;
    for (const SaveLook& look : save.looks) wanted.push_back(look.compiled);
    EXPECT_EQ(compiledAtLooks(save.looks), wanted) << save.name;
  }
}

TEST(WatchingRule, TheNextLookComesWhenAQuietMomentEndsAndOnlyThen) {
  Watching watching;
  startWatching(watching);
  FileStamp map;
  map.regular = true;
  map.size = 1;
  const WatchClock::time_point start;
  watchSeesSave(watching, "a.map", map, start);
  watchSeesSave(watching, "b.map", map, start);
  EXPECT_FALSE(nextSaveLook(watching, start));  // nothing saved: an idle page sleeps
  map.size = 2;
  watchSeesSave(watching, "a.map", map, start + std::chrono::milliseconds(50));
  watching.beingWritten.insert("b.map");
  watchSeesSave(watching, "b.map", map, start + std::chrono::milliseconds(10));
  // b.map waits for its writer's close, which wakes the page by itself.
  EXPECT_EQ(nextSaveLook(watching, start + std::chrono::milliseconds(60)),
            start + std::chrono::milliseconds(50) + saveQuietMoment);
  // Past due with its row not drawn: nothing to wake for.
  EXPECT_FALSE(nextSaveLook(watching, start + std::chrono::seconds(1)));
  stopWatching(watching);
  EXPECT_FALSE(nextSaveLook(watching, start + std::chrono::milliseconds(60)));
}

TEST(WatchingRule, TheTextLastCompiledIsKnownUntilWatchingEnds) {
  Watching watching;
  startWatching(watching);
  FileStamp after;
  after.regular = true;
  after.modified = {300, 0};
  EXPECT_FALSE(textCompiled(watching, "a.map", 42));
  noteCompiled(watching, "a.map", after, after, 42);
  EXPECT_TRUE(textCompiled(watching, "a.map", 42));
  EXPECT_FALSE(textCompiled(watching, "a.map", 43));
  EXPECT_FALSE(textCompiled(watching, "a.map", std::nullopt));  // unreadable: no text known
  EXPECT_FALSE(textCompiled(watching, "b.map", 42));
  EXPECT_FALSE(watchSeesSave(watching, "a.map", after));  // the map as its compile read it
  stopWatching(watching);
  startWatching(watching);
  EXPECT_FALSE(textCompiled(watching, "a.map", 42));
}
