// Links where bakeUI writes, met by the whole program on the headless window: the file a link
// leads to keeps its bytes, mode and time, and each name gets its defined result instead.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/command_loop.h"
#include "app/start/startup.h"
#include "testing/app_test.h"

namespace {
const std::string targetBytes = "what the link leads to\r\n";
// A fixed time in the past, so that a write to the target shows in its time even if the bytes come
// out the same.
const time_t targetTime = 1500000000;
const std::string oldMap = "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n";
const std::string newMap =
    "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.1375\"\n}\n";

// The defaulted comparison takes in bytes, mode and time, so a change in one of them makes two
// states differ.
struct FileState {
  std::string bytes;
  mode_t mode = 0;
  time_t modified = 0;
  bool operator==(const FileState&) const = default;
};

// Every entry under dir, links not followed.
std::map<std::string, FileState> treeState(const std::string& dir) {
  std::map<std::string, FileState> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    FileState& state = tree[entry.path().string()];
    // The whole st_mode is kept, file type included, so a file replaced by a link differs too.
    // Bytes are read for regular files alone, as reading a link would follow it.
    state.mode = info.st_mode;
    state.modified = info.st_mtime;
    if (S_ISREG(info.st_mode)) state.bytes = readFile(entry.path());
  }
  return tree;
}

// lstat looks at the name itself, so a dangling link counts as a link as well.
bool isLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// A link count of one rules out a second hard link, through which a write would reach another
// name's file.
bool isPlainFile(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}
}  // namespace

// Declared ahead because the fixture's runCase takes a LinkCase, while the functions in a LinkCase
// take the fixture.
struct LinkCase;

struct HostileFileTest : AppTest {
  std::string outside, target, levels;

  void SetUp() override {
    AppTest::SetUp();
    outside = root + "/outside";
    target = outside + "/target";
    levels = gameDir + "/levels";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(levels);
    writeFile(target, targetBytes, targetTime);
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  }
  // The path in "to" is stored as given, so a relative one is resolved from the directory that
  // holds the link, not from the working directory. A failed assertion here leaves this helper but
  // not the test.
  void link(const std::string& to, const std::string& at) {
    ASSERT_EQ(symlink(to.c_str(), at.c_str()), 0) << at;
  }
  void runCase(const LinkCase& c);
};

// arrange runs before the program starts and check after its command loop has ended, while the
// shown pages can still be read.
struct LinkCase {
  const char* name;
  std::function<void(HostileFileTest&)> arrange;
  std::vector<Key> keys;  // then Escape; "?" types the next answer of the set-up

  std::function<void(HostileFileTest&)> check;
};

// The case's files made afresh, then the whole program run on its keys and Escape.
void HostileFileTest::runCase(const LinkCase& c) {
  // remove_all and remove take away a link itself and leave what it leads to, so the links of an
  // earlier case go without touching their targets.
  std::filesystem::remove_all(levels);
  std::filesystem::create_directory(levels);
  std::filesystem::remove(gameDir + "/shot.bmp");
  std::filesystem::remove_all(root + "/maps");
  if (!pathExists(gameDir + "/bake.exe")) installCompiler(gameDir);
  writeFile(startDir + "/bakeUI.ini", gameDir + "\r\nlevels/\r\n");
  writeFile(levels + "/a.map", oldMap);
  // The settings are looked for in the working directory, and a set-up that finds the compiler
  // changes to the compiler's directory, so each run has to go back first.
  ASSERT_EQ(chdir(startDir.c_str()), 0);
  writeFile(target, targetBytes, targetTime);
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  app = App{};
  c.arrange(*this);
  // Taken after arrange, which may itself write to the target, so that a difference below comes
  // from the program's run.
  const auto before = treeState(outside);
  ASSERT_TRUE(startUp(app));
  int answer = 0;  // the set-up asks for the compiler directory, then the level directory
  for (const Key& key : c.keys) {
    // The first "?" types the compiler directory, known only at run time, and the second types
    // "levels/".
    if (key == "?") {
      type(answer++ == 0 ? gameDir : "levels/");
    } else {
      press(key);
    }
  }
  press(keyEscape);
  EXPECT_EQ(runCommandLoop(app), 0);
  EXPECT_TRUE(window.script.empty()) << "not every key was read";
  // The states are keyed by path, so a file newly made outside, as through a dangling link, fails
  // this too.
  EXPECT_EQ(treeState(outside), before) << "a file outside changed";
  // check reads the last shown page, so it has to come before the pages are cleared.
  c.check(*this);
  closeScreen();
  window.presented.clear();
}

TEST_F(HostileFileTest, NoWriteGoesThroughALink) {
  // F4 asks for the attribute "radius". The "x" and the Backspace then change the filter and
  // restore it, so that the list is drawn again with the link still in the cache's place.
  const std::vector<Key> askForRadius = {keyF4, "r", "a",      "d", "i",
                                         "u",   "s", keyEnter, "x", keyBackspace};
  const LinkCase cases[] = {
      {"a link where the attribute cache goes",
       [](HostileFileTest& t) { t.link(t.target, t.levels + "/.a-radius.dat"); }, askForRadius,
       [](HostileFileTest& t) {
         EXPECT_TRUE(isLink(t.levels + "/.a-radius.dat"));
         // The count is shown although no cache could be written: a.map holds one radius line.
         EXPECT_NE(trimmedRow(t.lastShown(), 9).find(" 1 instance "), std::string::npos);
       }},
      {"a relative link where the attribute cache goes",
       [](HostileFileTest& t) { t.link("../../outside/target", t.levels + "/.a-radius.dat"); },
       askForRadius, [](HostileFileTest& t) { EXPECT_TRUE(isLink(t.levels + "/.a-radius.dat")); }},
      {"a dangling link where the attribute cache goes",
       [](HostileFileTest& t) { t.link(t.outside + "/made", t.levels + "/.a-radius.dat"); },
       askForRadius,
       [](HostileFileTest& t) { EXPECT_FALSE(std::filesystem::exists(t.outside + "/made")); }},
      {"a link named shot.bmp",
       [](HostileFileTest& t) { t.link(t.target, t.gameDir + "/shot.bmp"); },
       {keyF12},
       [](HostileFileTest& t) {
         EXPECT_TRUE(isPlainFile(t.gameDir + "/shot.bmp"));
         // The size shows that a whole picture was written in place of the link, and not the
         // target's few bytes.
         EXPECT_EQ(std::filesystem::file_size(t.gameDir + "/shot.bmp"), 1440054u);
       }},
      {"a link where the backup goes",
       [](HostileFileTest& t) { t.link(t.target, t.levels + "/a.map.bak"); },
       {keyEnter, "y"},
       [](HostileFileTest& t) {
         EXPECT_EQ(readFile(t.levels + "/a.map"), newMap);
         // The link gives way to a real file with the old bytes, while the map beside it gets the
         // new radius.
         EXPECT_TRUE(isPlainFile(t.levels + "/a.map.bak"));
         EXPECT_EQ(readFile(t.levels + "/a.map.bak"), oldMap);
       }},
      {"a map that is a link",
       [](HostileFileTest& t) {
         // The real map lies in a directory of its own and not in outside, because here the file
         // behind the link is meant to change and outside must not.
         std::filesystem::create_directory(t.root + "/maps");
         std::filesystem::rename(t.levels + "/a.map", t.root + "/maps/a.map");
         ASSERT_EQ(chmod((t.root + "/maps/a.map").c_str(), 0604), 0);
         t.link("../../maps/a.map", t.levels + "/a.map");
       },
       {keyEnter, "y"},
       [](HostileFileTest& t) {
         EXPECT_TRUE(isLink(t.levels + "/a.map"));
         EXPECT_EQ(readFile(t.root + "/maps/a.map"), newMap);
         EXPECT_EQ(std::filesystem::status(t.root + "/maps/a.map").permissions(),
                   std::filesystem::perms(0604));
         // The backup goes beside the link, under the name the browser lists, so the real map's
         // directory gains no file.
         EXPECT_EQ(dirNames(t.root + "/maps"), std::set<std::string>{"a.map"});
         EXPECT_TRUE(isPlainFile(t.levels + "/a.map.bak"));
         EXPECT_EQ(readFile(t.levels + "/a.map.bak"), oldMap);
         EXPECT_EQ(readFile(t.levels + "/a.sol").substr(0, 13), "SOL stand-in\n");
       }},
      {"a link where the settings file goes",
       [](HostileFileTest& t) {
         // symlink fails when the name is taken, so the settings file written by runCase has to go
         // first.
         unlink((t.startDir + "/bakeUI.ini").c_str());
         t.link(t.target, t.startDir + "/bakeUI.ini");  // names no compiler: the set-up runs
       },
       {keyEnter, "?", keyEnter, "?", keyEnter},
       [](HostileFileTest& t) {
         EXPECT_TRUE(isPlainFile(t.startDir + "/bakeUI.ini"));
         EXPECT_EQ(readFile(t.startDir + "/bakeUI.ini"), t.gameDir + "\r\nlevels/\r\n");
       }},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    runCase(c);
  }
}

TEST_F(HostileFileTest, AnotherUsersLinkToAMapIsNotFollowed) {
  // Run as anyone else, the link would stay one's own, which bakeUI rightly follows.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
  const LinkCase c = {
      "a map that is another user's link to a file not theirs",
      [](HostileFileTest& t) {
        writeFile(t.target, oldMap, targetTime);  // it would be upgraded, were it followed
        t.link(t.target, t.levels + "/b.map");
        // lchown gives away the link itself; chown would follow it and change the owner of the
        // target.
        ASSERT_EQ(lchown((t.levels + "/b.map").c_str(), 65534, 65534), 0);
      },
      {keyDown, keyEnter},  // no question: a yes could not be carried out
      [](HostileFileTest& t) {
        // The map is refused before the question, so no backup is made and row 37 gives the
        // reason. That the target kept its old radius is checked in runCase.
        EXPECT_FALSE(pathExists(t.levels + "/b.map.bak"));
        EXPECT_NE(trimmedRow(t.lastShown(), 37).find("not followed"), std::string::npos)
            << trimmedRow(t.lastShown(), 37);
      }};
  runCase(c);
}
