// The file system at its worst: odd names, entries that are no map, a read-only directory, an
// unreadable map, directories and maps that come and go between passes. Nothing is lost and
// nothing blocks; every pass shows what is there.
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/start/startup.h"
#include "testing/fault_test.h"

using FileSystemFaultTest = FaultTest;

static const std::string mapText = "{\n\"classname\" \"worldspawn\"\n}\n";
static const std::string oldGoalMap =
    "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n";

static bool isFifo(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

static bool isRegular(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

static std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST_F(FileSystemFaultTest, OddNamesAreListedCountedAndCompiledWhole) {
  const std::string longBase(251, 'n');  // with ".map" the longest name a directory takes
  const std::vector<std::string> bases = {"with blank", "comma,name", "quote\"name",
                                          "-dash",      "tab\tname",  "\xff\xfe\x80 bytes",
                                          "'single'",   longBase};
  configure("./");
  for (const std::string& base : bases) writeFile(gameDir + "/" + base + ".map", mapText);
  ASSERT_TRUE(startUp(app));
  app.attribute = "classname";
  HangGuard guard(120);
  EXPECT_FALSE(pass(keyBackspace));
  EXPECT_FALSE(pass(keyBackspace));  // an empty filter: a leading "-" is now the path's start
  EXPECT_FALSE(pass(keyF2));
  EXPECT_FALSE(runPass(app));  // announcing
  EXPECT_FALSE(runPass(app));  // compiling
  EXPECT_TRUE(pass(keyEscape));

  std::set<std::string> expectedLog, logged;
  for (const std::string& base : bases) {
    const std::string path = base[0] == '-' ? "./" + base + ".map" : base + ".map";
    expectedLog.insert("[bake.exe] [" + path + "] [data]");
  }
  for (const std::string& line : compileLog()) logged.insert(line);
  EXPECT_EQ(logged, expectedLog);
  std::set<std::string> shownNames;
  for (int row = 9; row < 9 + int(bases.size()); ++row) {
    shownNames.insert(shownName(row));
    // A tab prints as blanks up to the next tab stop, so that row ends further right.
    const std::string tail = shownRow(row).substr(56);
    // The longest name's cache name is too long for a directory entry: the row says so.
    const std::string counted =
        shownName(row) == std::string(24, 'n') ? "1 instance  ! " : "1 instance    ";
    EXPECT_TRUE(tail.ends_with(counted + "Level up-to-date")) << shownRow(row);
  }
  EXPECT_TRUE(shownNames.contains(std::string(24, 'n')));
  EXPECT_TRUE(shownNames.contains("comma,name"));
  for (const std::string& base : bases) {
    SCOPED_TRACE(base);
    EXPECT_EQ(readFile(gameDir + "/" + base + ".map"), mapText);
    EXPECT_TRUE(isRegular(gameDir + "/" + base + ".sol"));
    // A cache name longer than a directory takes is simply not written.
    EXPECT_EQ(isRegular(gameDir + "/." + base + "-classname.dat"), base != longBase);
  }
}

TEST_F(FileSystemFaultTest, EntriesThatAreNoMapAreLeftOutAndNothingBlocks) {
  configure("./");
  const std::string g = gameDir + "/";
  ASSERT_EQ(mkdir((g + "x.map").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((g + "y.map").c_str(), 0644), 0);
  writeFile(g + "z.map", mapText);
  ASSERT_EQ(mkfifo((g + "z.sol").c_str(), 0644), 0);             // named like its compiled file
  ASSERT_EQ(mkfifo((g + ".z-classname.dat").c_str(), 0644), 0);  // and like its cache
  writeFile(g + "zz.map", oldGoalMap);
  ASSERT_EQ(mkfifo((g + "zz.map.bak").c_str(), 0644), 0);  // and like its backup
  ASSERT_EQ(mkfifo((g + "shot.bmp").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere.map", (g + "dangling.map").c_str()), 0);
  ASSERT_EQ(symlink("loop.map", (g + "loop.map").c_str()), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  const std::string socketPath = g + "s.map";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_TRUE(startUp(app));
  app.attribute = "classname";
  HangGuard guard(120);
  EXPECT_FALSE(pass(keyF12));
  EXPECT_EQ(shownRow(34), "2 map files found");
  EXPECT_EQ(shownName(9), "z");
  EXPECT_EQ(shownStatus(9), "Needs to be compiled");               // a FIFO is no compiled file
  EXPECT_EQ(shownRow(9).substr(56, 21), "       1 instance  ! ");  // the FIFO holds no count
  EXPECT_EQ(shownName(10), "zz");
  EXPECT_FALSE(pass(keyEnter));
  EXPECT_FALSE(pass(keyDown));
  EXPECT_EQ(shownStatus(9), "Level up-to-date");
  press(keyEnter);
  type("y");
  EXPECT_FALSE(runPass(app));
  EXPECT_TRUE(pass(keyEscape));
  close(sock);

  EXPECT_TRUE(isFifo(g + "y.map"));
  EXPECT_TRUE(isFifo(g + "shot.bmp"));
  EXPECT_TRUE(std::filesystem::is_directory(g + "x.map"));
  EXPECT_TRUE(isRegular(g + "z.sol"));  // the compiler put its file in place of the FIFO
  EXPECT_EQ(readFile(g + "zz.map.bak"), oldGoalMap);
  EXPECT_NE(readFile(g + "zz.map").find("\"radius\" \"0.1375\"\n"), std::string::npos);
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [./z.map] [data]",
                                                    "[bake.exe] [./zz.map] [data]"}));
}

TEST_F(FileSystemFaultTest, ReadOnlyDirectoryAndUnreadableMapAsAnUnprivilegedUser) {
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  copyCompiler(gameDir);
  const std::string levels = gameDir + "/levels";
  std::filesystem::create_directory(levels);
  writeFile(levels + "/a.map", oldGoalMap);
  writeFile(levels + "/b.map", mapText);
  ASSERT_EQ(chmod((levels + "/b.map").c_str(), 0), 0);
  ASSERT_EQ(chmod(levels.c_str(), 0555), 0);
  writeSettings(gameDir + "\r\nlevels/\r\n");
  writeFile(logPath, "");
  ASSERT_EQ(chmod(logPath.c_str(), 0666), 0);

  const std::string report = reportAsNobody([this] {
    app = App{};
    if (!startUp(app)) return std::string("no screen");
    app.attribute = "classname";
    press(keyEnter);  // a.map: the question, answered yes
    type("y");
    press(keyDown);
    press(keyEnter);  // b.map: unreadable, so no question
    press(keyEscape);
    const int status = runCommandLoop(app);
    std::string text = "status " + std::to_string(status) + "\n";
    for (int row : {9, 10}) text += trimmedRow(lastShown(), row).substr(56) + "\n";
    return text;
  });
  ASSERT_EQ(chmod(levels.c_str(), 0755), 0);
  EXPECT_EQ(report,
            "status 0\n"
            "       1 instance  ! Needs to be compiled\n"  // no cache in a read-only directory
            "       0 instances ! Needs to be compiled\n");
  EXPECT_EQ(readFile(levels + "/a.map"), oldGoalMap);
  ASSERT_EQ(chmod((levels + "/b.map").c_str(), 0644), 0);
  EXPECT_EQ(readFile(levels + "/b.map"), mapText);
  EXPECT_EQ(namesIn(levels), (std::set<std::string>{"a.map", "b.map"}));
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [levels/a.map] [data]",
                                                    "[bake.exe] [levels/b.map] [data]"}));
}

static void writeMaps(const std::string& dir, int first, int last) {
  std::filesystem::create_directories(dir);
  for (int i = first; i <= last; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/m%02d.map", i);
    writeFile(dir + name, mapText);
  }
}

TEST_F(FileSystemFaultTest, DirectoriesAndMapsComingAndGoingBetweenPasses) {
  configure("levels/");
  const std::string levels = gameDir + "/levels";
  writeMaps(levels, 1, 3);
  ASSERT_TRUE(startUp(app));
  HangGuard guard(120);
  EXPECT_FALSE(pass(keyDown));
  EXPECT_EQ(shownRow(34), "3 map files found");

  std::filesystem::remove_all(levels);  // the level directory vanishes
  EXPECT_FALSE(pass(keyEnter));
  EXPECT_EQ(shownRow(34), "");
  EXPECT_EQ(shownRow(35), "No map files exist. Adjust your filter, or make a new level/hole.");
  EXPECT_FALSE(app.shown.mayCompile);

  writeMaps(levels, 1, 40);  // and comes back with forty maps
  EXPECT_FALSE(pass(keyPageDown));
  EXPECT_EQ(shownName(9), "m01");
  EXPECT_EQ(shownName(33), "m25");
  EXPECT_EQ(shownRow(34), "40 map files found");
  EXPECT_FALSE(pass(keyPageDown));
  EXPECT_FALSE(pass(keyPageDown));
  EXPECT_EQ(app.selectedIndex, 40u);

  for (int i = 21; i <= 40; ++i) {  // the selected map and those near it are deleted
    std::filesystem::remove(levels + "/m" + std::to_string(i) + ".map");
  }
  EXPECT_FALSE(pass(keyEnter));  // compiles the map last shown selected, which is gone
  EXPECT_EQ(shownRow(34), "20 map files found");
  EXPECT_EQ(compileLog(), std::vector<std::string>{"[bake.exe] [levels/m40.map] [data]"});
  EXPECT_FALSE(std::filesystem::exists(levels + "/m40.map"));
  EXPECT_FALSE(std::filesystem::exists(levels + "/m40.sol"));
  EXPECT_FALSE(std::filesystem::exists(levels + "/m40.map.bak"));

  writeMaps(levels, 41, 45);  // maps added while the selection is past the end
  EXPECT_FALSE(pass(keyUp));
  EXPECT_EQ(shownRow(34), "25 map files found");
  std::filesystem::remove_all(gameDir);  // the working directory itself vanishes
  EXPECT_FALSE(pass(keyEnter));
  EXPECT_EQ(shownRow(35), "No map files exist. Adjust your filter, or make a new level/hole.");
  EXPECT_TRUE(pass(keyEscape));
}
