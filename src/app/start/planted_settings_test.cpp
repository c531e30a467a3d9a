// Settings files that another user (65534, in a child) planted in a start directory shared with
// them: nothing they name runs, and the page or --compile says which file was refused and why.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/compile/compile_option.h"
#include "app/play_level.h"
#include "app/start/startup.h"
#include "testing/fault_test.h"

// Has to be the id that ChildUser::nobody runs under; plant() asserts as much on each file it
// writes.
static constexpr uid_t otherUser = 65534;

// Gives the other user a working fake compiler, so that a planted file that is obeyed leaves a
// trace on disk instead of merely failing to start something.
struct PlantedSettingsTest : FaultTest {
  std::string theirDir, ranMark;

  void SetUp() override {
    FaultTest::SetUp();
    // The other user reaches the start directory and keeps a compiler of their own.
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    theirDir = root + "/theirs";
    // The script below creates this file when it runs, so its presence or absence is the proof in
    // these tests.
    ranMark = root + "/theirs/ran";
    ASSERT_EQ(mkdir(theirDir.c_str(), 0777), 0);
    writeFile(theirDir + "/bake.exe", "#!/bin/sh\ntouch '" + ranMark + "'\n");
    // With "./" as the level directory, levels are looked for in the compiler directory, so this
    // map gives --compile all something to hand to the script.
    writeFile(theirDir + "/m.map", "{\n}\n");
    ASSERT_EQ(chmod((theirDir + "/bake.exe").c_str(), 0755), 0);
    if (asRoot()) {
      ASSERT_EQ(chown(theirDir.c_str(), otherUser, otherUser), 0);
    }
  }

  // Only root can write a file as another user or give them a directory.
  static bool asRoot() { return geteuid() == 0; }

  // The file written by the other user themselves, as a planted one would be.
  void plant(const std::string& name, const std::string& content) {
    const std::string path = startDir + "/" + name;
    // The write happens in a child because the owner of a new file is the user of the process that
    // creates it. The child checks the path itself, so a refused write shows as a status other
    // than 0.
    ASSERT_EQ(childStatus(
                  [&] {
                    writeFile(path, content);
                    return pathExists(path) ? 0 : 1;
                  },
                  ChildUser::nobody),
              0);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // Without this owner a case would pass or fail for the wrong reason, as the refusal turns on
    // st_uid.
    ASSERT_EQ(info.st_uid, otherUser);
  }

  // --compile in a child: its exit status, standard error in err.
  int compileHeadless(std::string& err) {
    const CommandLine options = parseCommandLine({"bakeUI", "--compile", "all"});
    const std::string errPath = root + "/err";
    // Forked so that redirecting descriptors 1 and 2, and whatever the compile option changes in
    // its process, stays out of the test. 99 marks a failed redirection and cannot be mistaken for
    // the 2 expected of a refusal.
    const int status = childStatus([&] {
      const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int o = open("/dev/null", O_WRONLY);
      if (e < 0 || o < 0 || dup2(e, 2) < 0 || dup2(o, 1) < 0) return 99;
      return runCompileOption(options);
    });
    err = readFile(errPath);
    // A child ended by a signal has no exit status; -1 matches no status a child can return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

struct PlantedCase {
  const char* name;
  mode_t startMode;
  bool theirFile;       // planted by the other user; else the test's (root's) own
  bool theirStartDir;   // the start directory belongs to the other user
  const char* refusal;  // empty: trusted
};

TEST_F(PlantedSettingsTest, SettingsAreReadOnlyWhereNoOtherUserCouldHavePutThem) {
  // Goes only with refusals that turn on an owner; those about a directory's mode do not name the
  // reader.
  const std::string you = " (you are user " + std::to_string(geteuid()) + ")";
  const PlantedCase cases[] = {
      {"theirs in a shared sticky directory", 01777, true, false,
       "belongs to user 65534, not to you"},
      {"yours in a directory anyone may write to", 0777, false, false,
       "is in a directory that other users may write to and that is not sticky"},
      {"yours in a directory the group may write to", 0775, false, false,
       "is in a directory that other users may write to and that is not sticky"},
      {"yours in their directory", 0755, false, true, "is in a directory of user 65534"},
      {"yours in a shared sticky directory", 01777, false, false, ""},
      {"yours in your own directory", 0755, false, false, ""},
  };
  bool anotherUsersLeftOut = false;
  for (const PlantedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Left out one by one, so that the cases about the directory's mode alone still run for an
    // ordinary user.
    if ((c.theirFile || c.theirStartDir) && !asRoot()) {
      anotherUsersLeftOut = true;
      continue;
    }
    // A fresh directory drops the owner, mode and settings file of the case before.
    std::filesystem::remove_all(startDir);
    ASSERT_EQ(mkdir(startDir.c_str(), 0755), 0);
    // mkdir's mode is cut by the umask, so the exact bits, sticky and group write among them, are
    // set separately.
    ASSERT_EQ(chmod(startDir.c_str(), c.startMode), 0);
    const std::string settings = theirDir + "\r\n./\r\n";
    if (c.theirFile) {
      plant("bakeUI.ini", settings);
    } else {
      writeSettings(settings);
    }
    if (c.theirStartDir) {
      ASSERT_EQ(chown(startDir.c_str(), otherUser, otherUser), 0);
    }
    // For the first case, run as root: "bakeUI.ini belongs to user 65534, not to you (you are user
    // 0); not read". An empty refusal leaves told empty, which picks the trusted branch below.
    const std::string told = std::string(c.refusal).empty()
                                 ? ""
                                 : std::string("bakeUI.ini ") + c.refusal +
                                       (c.theirFile || c.theirStartDir ? you : "") + "; not read";
    // A mark left by an earlier trusted case would otherwise count as a run in this one.
    std::filesystem::remove(ranMark);
    ASSERT_EQ(chdir(startDir.c_str()), 0);

    std::string err;
    const int status = compileHeadless(err);
    if (told.empty()) {
      // Only the refusal's status is ruled out, as the script does no more than touch its mark;
      // the mark is what shows that the settings were obeyed.
      EXPECT_NE(status, 2) << err;
      EXPECT_TRUE(pathExists(ranMark)) << "the trusted compiler did not run";
      continue;
    }
    EXPECT_EQ(status, 2);
    // The message names the start directory with its links resolved, hence canonical().
    EXPECT_EQ(err, "bakeUI: " + std::filesystem::canonical(startDir).string() + "/" + told + "\n");
    EXPECT_FALSE(pathExists(ranMark)) << "a compiler named by a refused file ran";

    app = App{};
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    ASSERT_TRUE(startUp(app));
    EXPECT_FALSE(app.compilerFound);
    EXPECT_TRUE(pass(keyEscape));
    EXPECT_EQ(shownRow(2).substr(0, 7), "NOTICE:");
    // The longest refusal here, the one about a directory that is not sticky, comes to 91
    // characters, so the cut at 100 takes nothing off.
    EXPECT_EQ(shownRow(4), told.substr(0, 100));
    closeScreen();
    window.presented.clear();
  }
  // Skipped only after the loop, so the cases that could run have been checked by then.
  if (anotherUsersLeftOut) GTEST_SKIP() << "only root can plant another user's files: ran the rest";
}

TEST_F(PlantedSettingsTest, APlantedPlayCommandNeverRunsNorIsWrittenOver) {
  if (!asRoot()) GTEST_SKIP() << "only root can plant another user's files";
  // Open to all so that the child can create its file, and sticky so that the file's owner is the
  // one ground for refusing it.
  ASSERT_EQ(chmod(startDir.c_str(), 01777), 0);
  configure("./");
  // Dated a minute back, so that the compiled level written next is newer than its map.
  writeFile(gameDir + "/m01.map", "{\n}\n", time(nullptr) - 60);
  writeFile(gameDir + "/m01.sol", "SOL\n");
  const std::string planted = theirDir + "/bake.exe {}\r\n";
  plant("play.ini", planted);
  ASSERT_TRUE(startUp(app));
  HangGuard guard(60);  // a question for the command would wait for keys that never come
  EXPECT_FALSE(pass(keyF7));
  // One more pass, after which the refusal F7 met is looked for on row 37.
  EXPECT_FALSE(pass(keyDown));
  EXPECT_EQ(shownRow(37), "play.ini belongs to user 65534, not to you (you are user " +
                              std::to_string(geteuid()) + "); not read");
  // The refused file must also not be replaced by a command of the program's own.
  EXPECT_EQ(readFile(startDir + "/play.ini"), planted);
  // A command started in the background would need a moment to touch the mark; checking at once
  // could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(pathExists(ranMark));
}

TEST_F(PlantedSettingsTest, APlantedMarkerAsksForNoFullscreenAndIsTold) {
  if (!asRoot()) GTEST_SKIP() << "only root can plant another user's files";
  ASSERT_EQ(chmod(startDir.c_str(), 01777), 0);
  configure("./");
  // Empty, so only the presence of the file could ask for fullscreen.
  plant("FS.ini", "");
  ASSERT_TRUE(startUp(app));
  EXPECT_FALSE(window.openedFullscreen);
  // The refusal is for one file: bakeUI.ini beside it is the tester's own in a sticky directory
  // and still counts.
  EXPECT_TRUE(app.compilerFound);
  EXPECT_FALSE(pass(keyDown));
  EXPECT_EQ(shownRow(37), "FS.ini belongs to user 65534, not to you (you are user " +
                              std::to_string(geteuid()) + "); not read");
  EXPECT_FALSE(pass(keyDown));
  EXPECT_EQ(shownRow(37), "") << "the refusal stays past the next key";
}
