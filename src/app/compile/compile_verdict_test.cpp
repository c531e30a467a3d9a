// A compiler that exits 0 but made no level: no compiled file, an empty one, one cut short by a
// full disk. Each is a failed compile, told and kept outdated as any other; a good compile,
// through a link too, is still one.
#include "app/compile/compile_verdict.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <cerrno>

#include "app/compile/compile_option.h"
#include "app/start/command_line.h"
#include "app/start/startup.h"
#include "testing/fault_test.h"
#include "testing/glyph_match.h"

static const std::string goodMap = "{\n\"classname\" \"worldspawn\"\n}\n";

// Stamps a regular file on device 1. Both times share second 1000, so two stamps can differ in
// time by nanoseconds alone.
static FileStamp stamp(ino_t inode, off_t size, long modifiedNs, long changedNs) {
  FileStamp s;
  s.regular = true;
  s.device = 1;
  s.inode = inode;
  s.size = size;
  s.modified = {1000, modifiedNs};
  s.changed = {1000, changedNs};
  return s;
}

TEST(CompiledFile, WrittenOnlyWhenItMovedHoldsBytesAndTheDiskKeptRoom) {
  // A default stamp, none, stands for a file that is not there.
  const FileStamp none, old = stamp(7, 40, 5, 5);
  struct Case {
    const char* what;
    FileStamp before, after;
    bool noBlockLeft;
    CompiledFile expected;
  };
  // Starting from old, a change of just the inode, the size or one of the two times is enough to
  // count as written. The last case pins the order of the checks: a full disk does not turn an
  // untouched file into DiskFull.
  const Case cases[] = {
      {"new", none, stamp(7, 40, 5, 5), false, CompiledFile::Written},
      {"never made", none, none, false, CompiledFile::NotWritten},
      {"left as it was", old, old, false, CompiledFile::NotWritten},
      {"removed", old, none, false, CompiledFile::NotWritten},
      {"rewritten within the nanosecond's second", old, stamp(7, 40, 6, 5), false,
       CompiledFile::Written},
      {"written again, its time set back", old, stamp(7, 40, 5, 6), false, CompiledFile::Written},
      {"renamed into place", old, stamp(8, 40, 5, 5), false, CompiledFile::Written},
      {"grown", old, stamp(7, 41, 5, 5), false, CompiledFile::Written},
      {"written empty", old, stamp(7, 0, 9, 9), false, CompiledFile::Empty},
      {"new and empty", none, stamp(7, 0, 9, 9), false, CompiledFile::Empty},
      {"written onto a full disk", none, stamp(7, 12288, 9, 9), true, CompiledFile::DiskFull},
      {"not written, the disk full", old, old, true, CompiledFile::NotWritten},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compiledFileAfter(c.before, c.after, c.noBlockLeft), c.expected) << c.what;
  }
}

static const Key keyInsert = extendedKey(82);  // a key that does nothing in the browser

struct CompileVerdictTest : FaultTest {
  // An hour back, so that files dated a minute before or after the map still lie in the past, and
  // anything a compile writes now is newer than the map.
  time_t mapTime = time(nullptr) - 3600;

  void SetUp() override {
    FaultTest::SetUp();
    configure("./");
  }
  // The environment belongs to the whole test process: a mode left set would reach the compilers
  // of later tests.
  void TearDown() override {
    unsetenv("BAKE_STANDIN_MODE");
    unsetenv("BAKE_STANDIN_SOL_BYTES");
    FaultTest::TearDown();
  }
  // The default of 64 bytes is the size the link test later expects in the file behind the link.
  void start(const char* mode, const char* solBytes = "64") {
    setenv("BAKE_STANDIN_MODE", mode, 1);
    setenv("BAKE_STANDIN_SOL_BYTES", solBytes, 1);
    ASSERT_TRUE(startUp(app));
  }
  // Standard output stays in the file until the function returns, so the passes without a key are
  // covered too. The batch of three maps asks for 2 of them, which makes three passes with the
  // key's own.
  void compileWith(const Key& key, int passesWithoutKey = 0) {
    StdoutToFile output(root + "/copied");
    EXPECT_FALSE(pass(key));
    for (int i = 0; i < passesWithoutKey; ++i) EXPECT_FALSE(runPass(app));
  }
  Color inkOf(int row) const {
    Color foreground, background;
    cellColors(lastShown(), row, 1, foreground, background);
    return foreground;
  }
};

TEST_F(CompileVerdictTest, AnExitZeroThatMadeNoLevelIsAFailedCompile) {
  struct Case {
    const char* what;
    const char* mode;
    const char* solBytes;
    bool compiledBefore;  // an outdated compiled file was there
    const char* reason;
    const char* statusAfter;
  };
  // The expected status follows from what is on disk: no file needs compiling, and one a minute
  // older than the map is outdated. The empty file is freshly written, yet must still show as
  // outdated because its compile failed.
  const Case cases[] = {
      {"nothing written", "nowrite", "64", false, "exit status 0, but no compiled file was written",
       "Needs to be compiled"},
      {"the old file left", "nowrite", "64", true,
       "exit status 0, but no compiled file was written", "Level outdated"},
      {"an empty file written", "careless", "0", false,
       "exit status 0, but the compiled file is empty", "Level outdated"},
  };
  writeFile(gameDir + "/a.map", goodMap, mapTime);
  const std::string compiled = gameDir + "/a.sol";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one game directory, so a file left by the case before would change this
    // one's stamp from before the run.
    std::filesystem::remove(compiled);
    if (c.compiledBefore) writeFile(compiled, "SOL\n", mapTime - 60);
    start(c.mode, c.solBytes);
    HangGuard guard(60);
    compileWith(keyEnter);
    // Both keys are queued before the one pass below: F5 opens the output view, and Escape is
    // there for it to read, so the pass can end.
    press(keyF5);
    press(keyEscape);  // read by the output view
    EXPECT_FALSE(runPass(app));
    const std::string header = trimmedRow(window.presented.back(), 1);
    // Only the start of the header is compared; what follows the two spaces after the reason is
    // left open.
    EXPECT_EQ(header.rfind(std::string("./a.map  ") + c.reason + "  ", 0), 0u) << header;
    // A pass shows what the key before it did, so a key without effect is sent to get the
    // browser's rows drawn again.
    EXPECT_FALSE(pass(keyInsert));
    EXPECT_EQ(shownRow(37),
              std::string("Compile failed: ./a.map (") + c.reason + ")  <F5> Show output");
    EXPECT_EQ(inkOf(37), colorLightRed);
    EXPECT_EQ(shownStatus(9), c.statusAfter);
    closeScreen();
  }
}

TEST_F(CompileVerdictTest, ABatchCountsThemAmongItsFailures) {
  for (const char* name : {"a", "b", "c"})
    writeFile(gameDir + "/" + name + ".map", goodMap, mapTime);
  writeFile(gameDir + "/b.sol", "SOL\n", mapTime + 60);  // up to date: F2 compiles it anyway
  start("nowrite");
  HangGuard guard(60);
  compileWith(keyF2, 2);
  EXPECT_FALSE(pass(keyInsert));
  // b counts as failed although it has a compiled file: that file's stamp is the same before and
  // after the run.
  EXPECT_EQ(shownRow(37), "3 of 3 compiles failed  <F5> Show output");
  EXPECT_EQ(shownStatus(9), "Needs to be compiled");
  EXPECT_EQ(shownStatus(10), "Level up-to-date");  // its old file was never touched
}

// The compiled file may be a link to where the game keeps its levels: the compiler writes
// through it, and that write is what counts.
TEST_F(CompileVerdictTest, AWriteThroughALinkAtTheCompiledFilesNameCounts) {
  writeFile(gameDir + "/a.map", goodMap, mapTime);
  std::filesystem::create_directory(root + "/kept");
  // Older than the map, so the level can show as up to date below only if the write through the
  // link was seen.
  writeFile(root + "/kept/a.sol", "SOL\n", mapTime - 60);
  ASSERT_EQ(symlink((root + "/kept/a.sol").c_str(), (gameDir + "/a.sol").c_str()), 0);
  start("careless");
  HangGuard guard(60);
  compileWith(keyEnter);
  EXPECT_FALSE(pass(keyInsert));
  EXPECT_EQ(shownRow(37), "");
  EXPECT_EQ(shownStatus(9), "Level up-to-date");
  EXPECT_EQ(readFile(root + "/kept/a.sol"), std::string(64, 's'));
}

// bakeUI --compile in a child, with its output in files; on a small tmpfs of its own, in a
// private mount namespace, where the test may make one.
struct CompileVerdictOptionTest : AppTest {
  time_t mapTime = time(nullptr) - 3600;

  void TearDown() override {
    unsetenv("BAKE_STANDIN_MODE");
    unsetenv("BAKE_STANDIN_SOL_BYTES");
    AppTest::TearDown();
  }

  // "status|output" of --compile all; "skip: ..." where no tmpfs can be mounted.
  std::string compileOnDisk(bool ownDisk, const std::function<void(const std::string&)>& prepare) {
    const CommandLine options = parseCommandLine({"bakeUI", "--compile", "all"});
    // The mounts and the redirected output change the process that makes them, so all of it
    // happens in a child and the test process keeps its own.
    return reportFromChild([&] {
      const std::string levels = gameDir + "/levels";
      if (ownDisk) {
        if (unshare(CLONE_NEWNS) != 0) return std::string("skip: no mount namespace here");
        // A new namespace can start with shared mounts, so they are made private first, or the
        // tmpfs would spread back to the system's own view. EEXIST is fine because a second call
        // in one test finds the directory of the first, whose tmpfs was seen only in its child's
        // namespace.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            (mkdir(levels.c_str(), 0755) != 0 && errno != EEXIST) ||
            mount("tmpfs", levels.c_str(), "tmpfs", 0, "size=256k") != 0) {
          return std::string("skip: a small tmpfs cannot be mounted here");
        }
      } else if (mkdir(levels.c_str(), 0755) != 0) {
        return std::string("no level directory");
      }
      // Run after the mount, as files written earlier would be hidden beneath the tmpfs.
      prepare(levels);
      const std::string outPath = root + "/out";
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      // Standard error is dropped, so the report holds standard output alone.
      const int err = open("/dev/null", O_WRONLY);
      if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) return std::string("no out");
      const int status = runCompileOption(options);
      struct stat compiled;
      // True when the compiled file is dated exactly one second before its map, which is how a
      // failed compile's file is expected to be left so that it counts as outdated.
      const bool setBack =
          stat((levels + "/a.sol").c_str(), &compiled) == 0 && compiled.st_mtime == mapTime - 1;
      return std::to_string(status) + (setBack ? " set back|" : "|") + readFile(outPath);
    });
  }
};

static uint64_t freeBytes(const std::string& dir) {
  struct statvfs info;
  // f_bavail counts the blocks an unprivileged user may take, in units of f_frsize.
  return statvfs(dir.c_str(), &info) == 0 ? uint64_t(info.f_bavail) * info.f_frsize : 0;
}

TEST_F(CompileVerdictOptionTest, ACompiledFileCutByAFullDiskFailsTheCompile) {
  configure("levels/");
  setenv("BAKE_STANDIN_MODE", "careless", 1);
  setenv("BAKE_STANDIN_SOL_BYTES", "65536", 1);  // more than the disk has left
  const std::string cut = compileOnDisk(true, [&](const std::string& levels) {
    writeFile(levels + "/a.map", goodMap, mapTime);
    writeFile(levels + "/filler", std::string(freeBytes(levels) - 12288, 'f'));
  });
  // GTEST_SKIP has to run in the test itself, not in the child, so the child reports its reason as
  // text and the 6 characters of "skip: " are cut off here.
  if (cut.rfind("skip: ", 0) == 0) GTEST_SKIP() << cut.substr(6);
  EXPECT_EQ(cut,
            "1 set back|levels/a.map: disk full: the compiled file may be cut\n"
            "Problems:\n"
            "  levels/a.map: failed, disk full: the compiled file may be cut\n"
            "Compiled 1 level: 1 failed\n");
  // The same small disk with room to spare: a good compile.
  const std::string whole = compileOnDisk(
      true, [&](const std::string& levels) { writeFile(levels + "/a.map", goodMap, mapTime); });
  // The size is still set to 65536, which fits in the fresh 256k disk: a small disk alone is no
  // failure, and a good compile's file is not set back.
  EXPECT_EQ(whole, "0|levels/a.map\nCompiled 1 level: all succeeded\n");
}

TEST_F(CompileVerdictOptionTest, ACompilerThatWroteNothingFailsTheRun) {
  configure("levels/");
  setenv("BAKE_STANDIN_MODE", "nowrite", 1);
  const std::string report = compileOnDisk(
      false, [&](const std::string& levels) { writeFile(levels + "/a.map", goodMap, mapTime); });
  // No "set back" after the status here: there is no a.sol, so its stat fails.
  EXPECT_EQ(report,
            "1|levels/a.map: exit status 0, but no compiled file was written\n"
            "Problems:\n"
            "  levels/a.map: failed, exit status 0, but no compiled file was written\n"
            "Compiled 1 level: 1 failed\n");
}
