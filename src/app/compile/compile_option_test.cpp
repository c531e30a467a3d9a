/*
 * Runs the headless compile end to end and checks what it prints, returns and leaves on disk. A
 * test lays out a tree of maps with chosen times and hands run() a command line; run() parses it,
 * calls runCompileOption in a child process and reads back the two output streams. The expected
 * texts are mostly whole, so order, wording and escaping are all pinned. Runs within one test
 * share the tree and the compile log, so a level compiled by one run is up to date for the next
 * unless the test undoes it.
 */
#include "app/compile/compile_option.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "browser/level_sets.h"
#include "testing/app_test.h"
#include "testing/child_process.h"

// Each text brings about one outcome in the test compiler: a clean compile, one warning about an
// unknown material, or exit status 1 for a brace that is not closed.
static const std::string goodMap = "{\n\"classname\" \"worldspawn\"\n}\n";
static const std::string warningMap = "{\n\"m\" \"mtrl/missing_x\"\n}\n";
static const std::string failingMap = "{\n";
// Compiles cleanly too, but its radius counts as old, so the run either reports it as left alone
// or rewrites it.
static const std::string oldGoalMap =
    "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n";

// bakeUI --compile run in a child, its standard output and error caught in files.
struct CompileOptionTest : AppTest {
  // An hour back, so that compile times a minute to either side of it are still in the past, and a
  // compile made during the test is newer than its map.
  time_t mapTime = time(nullptr) - 3600;
  std::string out, err;

  // With compiledAt left at 0 the map has no compiled file and counts as never compiled. A time
  // after mapTime makes it up to date, one before it outdated.
  void level(const std::string& path, const std::string& content, time_t compiledAt = 0) {
    writeLevel(path, content, mapTime, compiledAt);
  }

  // Returns the run's exit status and leaves its streams in out and err, replacing those of the
  // run before. The child is needed because runCompileOption changes the working directory and
  // writes to the process's own standard streams.
  int run(const std::vector<std::string>& args, ChildUser user = ChildUser::same) {
    std::vector<std::string> all{"bakeUI"};
    all.insert(all.end(), args.begin(), args.end());
    const CommandLine options = parseCommandLine(all);
    EXPECT_EQ(options.action, CommandLineAction::Compile) << options.error;
    const std::string outPath = root + "/out", errPath = root + "/err";
    for (const std::string& path : {outPath, errPath}) {
      writeFile(path, "");
      chmod(path.c_str(), 0666);  // another user's run writes them too
    }
    const int status = childStatus(
        [&] {
          // Opened without O_CREAT, so both files must exist by now. The compilers inherit
          // descriptor 2, which is how their messages reach err as well. The 99 lies apart from
          // the 0, 1 and 2 the run itself returns, so a failed redirection is not taken for a
          // result.
          const int o = open(outPath.c_str(), O_WRONLY | O_TRUNC);
          const int e = open(errPath.c_str(), O_WRONLY | O_TRUNC);
          if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) return 99;
          return runCompileOption(options);
        },
        user);
    out = readFile(outPath);
    err = readFile(errPath);
    // A child ended by a signal has no exit status; -1 matches no expected one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// The up to date a.map is left out and the other three are compiled. One job and four must print
// the same text, because ends are told in list order whichever compile finishes first. The problem
// list has an order of its own: the failure of c.map comes before the warning of b.map.
TEST_F(CompileOptionTest, OutdatedOnesUnderTheLevelDirectoryWithTheirLinesAndASummary) {
  configure("levels/");
  level("levels/a.map", goodMap, mapTime + 60);
  level("levels/b.map", warningMap);
  level("levels/set/c.map", failingMap, mapTime - 60);
  level("levels/set/d.map", oldGoalMap);
  for (const std::string jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    EXPECT_EQ(run({"-j", jobs, "--compile", "outdated"}), 1);
    EXPECT_EQ(out,
              "levels/b.map: 1 warning\n"
              "levels/set/c.map: exit status 1\n"
              "levels/set/d.map\n"
              "Problems:\n"
              "  levels/set/c.map: failed, exit status 1\n"
              "  levels/b.map: bake.exe: warning: unknown material in levels/b.map\n"
              "Compiled 3 levels: 1 failed, 1 printed warnings; old goal radius left as it was in "
              "levels/set/d.map\n");
    // The compiler's own message belongs on standard error, apart from the report on standard
    // output.
    EXPECT_NE(err.find("bake.exe: braces do not balance in levels/set/c.map"), std::string::npos);
    EXPECT_EQ(readFile(gameDir + "/levels/set/d.map"), oldGoalMap);  // never asked, never changed
    // These two compiled, so their new files would make them up to date in the second round. The
    // failed c.map is still outdated and needs no reset.
    std::filesystem::remove(gameDir + "/levels/b.sol");
    std::filesystem::remove(gameDir + "/levels/set/d.sol");
  }
}

// A map saved 0.8 s after its compile, in the same second, is outdated, as its row says.
TEST_F(CompileOptionTest, AMapSavedInTheSecondOfItsCompileIsOutdated) {
  configure("levels/");
  level("levels/a.map", goodMap);
  // The compiled file is at 0.1 s and the map at 0.9 s of one second. Compared by whole seconds
  // they would be equal, the level would be skipped, and the first line would be the summary
  // instead of the map.
  writeFile(gameDir + "/levels/a.sol", "SOL\n", mapTime, 100000000);
  setFileTime(gameDir + "/levels/a.map", mapTime, 900000000);
  EXPECT_EQ(run({"--compile", "outdated"}), 0);
  EXPECT_EQ(out.substr(0, out.find('\n')), "levels/a.map");
}

TEST_F(CompileOptionTest, AllWithAPrefixAndTheExitStatuses) {
  configure("levels/");
  level("levels/a.map", goodMap, mapTime + 60);
  level("levels/set/c.map", goodMap, mapTime + 60);
  level("other/x.map", failingMap);
  // The prefix splits into the directory levels/ and the beginning of a name, s, which takes in
  // set/ and leaves out a.map.
  EXPECT_EQ(run({"--compile", "all", "levels/s"}), 0);
  EXPECT_EQ(out, "levels/set/c.map\nCompiled 1 level: all succeeded\n");
  // Both levels are up to date; finding nothing to compile is a success.
  EXPECT_EQ(run({"--compile", "outdated"}), 0);
  EXPECT_EQ(out, "Compiled 0 levels: nothing to compile\n");
  // A prefix on the command line replaces the configured level directory, so the broken map
  // outside levels/ is reached and fails the run.
  EXPECT_EQ(run({"--compile", "outdated", "other/"}), 1);
  std::filesystem::remove(gameDir + "/bake.exe");
  // The compiler is looked for before any level is listed, so the status is 2 and standard output
  // stays empty.
  EXPECT_EQ(run({"--compile", "all"}), 2);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("no bake.exe in"), std::string::npos) << err;
}

// Only the part of a prefix up to its last slash has to exist, and it has to be a directory:
// a.map/ is refused although a.map is there. A name without a slash, as nosuch, leaves an empty
// directory part, which stands for the compiler directory itself and simply matches nothing.
TEST_F(CompileOptionTest, APrefixWhoseDirectoryIsMissingIsMisuseAndAnEmptyOneCompilesNothing) {
  configure("levels/");
  level("levels/a.map", goodMap);
  std::filesystem::create_directories(gameDir + "/empty");
  const struct {
    const char* prefix;
    int status;
    const char* out;
    const char* err;  // a part of its one line; empty: nothing there
  } cases[] = {
      {"nosuchdir/", 2, "",
       "bakeUI: --compile: no directory 'nosuchdir/' in the compiler directory"},
      {"nosuchdir/lev", 2, "", "no directory 'nosuchdir/'"},
      {"levels/a.map/", 2, "", "no directory 'levels/a.map/'"},
      {"no\nsuch\x1b/", 2, "", "no directory 'no\\nsuch\\033/'"},
      {"empty/", 0, "Compiled 0 levels: nothing to compile\n", ""},
      {"nosuch", 0, "Compiled 0 levels: nothing to compile\n", ""},  // a name, in the compiler's
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix);
    EXPECT_EQ(run({"--compile", "all", c.prefix}), c.status);
    EXPECT_EQ(out, c.out);
    if (*c.err == '\0') {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.err), std::string::npos) << err;
      // Exactly one line, even for the name with a newline in it, which is printed as a backslash
      // and an n.
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
  }
  // The log covers all the cases above: none of them started a compiler.
  EXPECT_TRUE(compileLog().empty());
}

// One name holds a sequence that clears a terminal, one a newline followed by a forged summary,
// one a bell. Unescaped, the second would put a false success line in the report.
TEST_F(CompileOptionTest, ControlBytesOfNamesAreEscapedInItsOwnLinesButNotInTheCompilers) {
  configure("levels/");
  level("levels/e\x1b[2Jx.map", goodMap);
  level("levels/f\nCompiled 0 levels: all succeeded\n.map", failingMap);
  level("levels/g\a.map", oldGoalMap);
  EXPECT_EQ(run({"--compile", "all"}), 1);
  EXPECT_EQ(out,
            "levels/e\\033[2Jx.map\n"
            "levels/f\\nCompiled 0 levels: all succeeded\\n.map: exit status 1\n"
            "levels/g\\a.map\n"
            "Problems:\n"
            "  levels/f\\nCompiled 0 levels: all succeeded\\n.map: failed, exit status 1\n"
            "Compiled 3 levels: 1 failed; old goal radius left as it was in levels/g\\a.map\n");
  // The compiler writes this line itself and it is passed on byte for byte, so the raw escape byte
  // is still there.
  EXPECT_NE(err.find("compiling levels/e\x1b[2Jx.map"), std::string::npos) << err;
}

// The tree made over to another user, as `chown -R` would, without a shell.
static void chownTree(const std::string& top, uid_t uid, gid_t gid) {
  // The iterator below does not yield the top directory, hence this call of its own. lchown
  // changes a symbolic link rather than what it points to. A failed assertion here leaves only
  // this function; the test goes on, marked as failed.
  ASSERT_EQ(lchown(top.c_str(), uid, gid), 0) << top;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
    ASSERT_EQ(lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
}

// Both directories are given as options, so the run needs no settings file. Two places are out of
// reach, one too deep and one locked, and each must be named and fail the run although every level
// that was found compiles.
TEST_F(CompileOptionTest, DirectoriesItCouldNotReadOrWalkAreNamedAndFailTheRun) {
  installCompiler(gameDir);
  chmod(root.c_str(), 0755);  // the other user reaches the game's directory
  level("levels/a.map", goodMap);
  level("levels/locked/b.map", goodMap);
  std::string deep = "levels/deep/";
  // levels/deep/ is one directory down, and depths 2 to 64 add 63 more, so deep ends exactly at
  // the limit of 64 and the d/ below it is the 65th.
  for (int depth = 2; depth <= treeDepthWalked; ++depth) deep += "d/";
  level(deep + "c.map", goodMap);       // the deepest walked
  level(deep + "d/past.map", goodMap);  // one further
  std::filesystem::create_directories(gameDir + "/levels/locked/inner");
  // Root reads every directory: the run is another user's, who owns the tree. A plain user
  // is shut out of the directory by its mode alone.
  const bool asRoot = geteuid() == 0;
  if (asRoot) {
    chownTree(gameDir, 65534, 65534);
  }
  // Done last: once the mode is 0, a plain user could not create b.map or inner in there.
  chmod((gameDir + "/levels/locked").c_str(), 0);
  unsetenv("BAKE_STANDIN_LOG");  // not the other user's to write
  const std::vector<std::string> dirs{"--compiler-dir", gameDir, "--level-dir", "levels/"};
  std::vector<std::string> args = dirs;
  args.insert(args.end(), {"--compile", "all"});
  const std::string unwalked = deep + "d/: not walked, more than 64 directories down\n" +
                               "levels/locked/: cannot be read (Permission denied)\n";
  const ChildUser user = asRoot ? ChildUser::nobody : ChildUser::same;
  // Both compiles succeed; the 1 comes from the two directories alone.
  EXPECT_EQ(run(args, user), 1);
  EXPECT_EQ(out, unwalked + "levels/a.map\n" + deep + "c.map\n" +
                     "Compiled 2 levels: 2 directories not read\n");
  // The run before compiled both levels, so they now show as up to date, yet are still listed
  // because all was asked for. The dry run fails for unread directories as well.
  args.push_back("--dry-run");
  EXPECT_EQ(run(args, user), 1);
  EXPECT_EQ(out, unwalked + "levels/a.map: up to date (all)\n" + deep +
                     "c.map: up to date (all)\nWould compile 2 levels: 2 directories not read\n");
}

TEST_F(CompileOptionTest, DryRunTellsWhyEachWouldBeCompiledAndChangesNothing) {
  configure("levels/");
  level("levels/a.map", goodMap, mapTime + 60);  // up to date
  level("levels/b.map", goodMap, mapTime - 60);  // outdated
  level("levels/c.map", oldGoalMap);             // never compiled
  // Kept to show at the end that the existing compiled file was not written again.
  const auto before = std::filesystem::last_write_time(gameDir + "/levels/a.sol");
  // The options are given in different orders on purpose. An up to date level is listed under all
  // but not under outdated, which is why the last case, limited to levels/a, finds nothing.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--dry-run", "--compile", "outdated"},
       "levels/b.map: outdated\nlevels/c.map: never compiled; old goal radius\n"
       "Would compile 2 levels\n"},
      {{"--compile", "all", "--dry-run", "--upgrade-goal-radii"},
       "levels/a.map: up to date (all)\nlevels/b.map: outdated\n"
       "levels/c.map: never compiled; old goal radius to upgrade\nWould compile 3 levels\n"},
      {{"--dry-run", "--compile", "outdated", "levels/a"},
       "Would compile 0 levels: nothing to compile\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    EXPECT_EQ(run(c.args), 0);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(err, "");
  }
  EXPECT_TRUE(compileLog().empty());
  // c.map is the one to watch: a real run would have compiled it and, with the upgrade option,
  // rewritten it beside a backup.
  EXPECT_FALSE(pathExists(gameDir + "/levels/c.sol"));
  EXPECT_FALSE(pathExists(gameDir + "/levels/c.map.bak"));
  EXPECT_EQ(readFile(gameDir + "/levels/c.map"), oldGoalMap);
  EXPECT_EQ(std::filesystem::last_write_time(gameDir + "/levels/a.sol"), before);
}

TEST_F(CompileOptionTest, WarningsFailTheRunOnlyWhenAskedTo) {
  configure("levels/");
  level("levels/a.map", goodMap);
  level("levels/b.map", warningMap);
  const std::string lines =
      "levels/a.map\nlevels/b.map: 1 warning\nProblems:\n"
      "  levels/b.map: bake.exe: warning: unknown material in levels/b.map\n"
      "Compiled 2 levels: 1 printed warnings\n";
  // Using all compiles both levels again in each run, so the two reports can be compared whole:
  // the option changes the status and not a word of the text.
  EXPECT_EQ(run({"--compile", "all"}), 0);
  EXPECT_EQ(out, lines);
  EXPECT_EQ(run({"--warnings-as-errors", "--compile", "all"}), 1);
  EXPECT_EQ(out, lines);
  // The prefix leaves only the level without warnings, so the option has nothing to fail.
  EXPECT_EQ(run({"--warnings-as-errors", "--compile", "all", "levels/a"}), 0);
}

TEST_F(CompileOptionTest, DirectoriesGivenOnTheCommandLineStandInForTheSettingsFile) {
  installCompiler(gameDir);
  level("levels/a.map", goodMap);
  level("levels/sub/b.map", goodMap);
  level("levelsx/c.map", goodMap);
  const std::string both = "levels/a.map\nlevels/sub/b.map\nCompiled 2 levels: all succeeded\n";
  const std::string relative = "../game";  // from the start directory, as bakeUI.ini's is
  // No settings file at all, and none is written.
  EXPECT_EQ(run({"--compiler-dir", relative, "--level-dir", "levels", "--compile", "all"}), 0);
  EXPECT_EQ(out, both);
  EXPECT_FALSE(pathExists(startDir + "/bakeUI.ini"));
  // Over one that names other directories: each option wins over its own line only.
  writeSettings("/nowhere\r\nlevels/sub/\r\n");
  // The compiler directory of the file does not exist and is overridden; its level directory,
  // levels/sub/, still applies, so a.map is left out.
  EXPECT_EQ(run({"--compiler-dir", gameDir, "--compile", "all"}), 0);
  EXPECT_EQ(out, "levels/sub/b.map\nCompiled 1 level: all succeeded\n");
  writeSettings(gameDir + "\r\nlevels/sub/\r\n");
  // The other way round: the compiler directory comes from the file and the level directory from
  // the option, here in its form with an equals sign.
  EXPECT_EQ(run({"--level-dir=levels/", "--compile", "all"}), 0);
  EXPECT_EQ(out, both);
  EXPECT_EQ(readFile(startDir + "/bakeUI.ini"), gameDir + "\r\nlevels/sub/\r\n");
  // A compiler directory without the compiler names the option that gave it.
  EXPECT_EQ(run({"--compiler-dir", root, "--compile", "all"}), 2);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("bakeUI: no bake.exe in '" + root + "' (--compiler-dir)"), std::string::npos)
      << err;
  // One another user planted is refused where a line of it is needed, and never read where
  // both are given.
  if (geteuid() != 0) GTEST_SKIP() << "only root can plant another user's files: ran the rest";
  ASSERT_EQ(chown((startDir + "/bakeUI.ini").c_str(), 65534, 65534), 0);
  // The level directory would have to come from the file, so its owner matters and the run ends
  // with 2.
  EXPECT_EQ(run({"--compiler-dir", gameDir, "--compile", "all"}), 2);
  EXPECT_NE(err.find("bakeUI.ini"), std::string::npos) << err;
  // With both directories given the file is not opened, so its owner cannot stop the run.
  EXPECT_EQ(run({"--compiler-dir", gameDir, "--level-dir", "levels/", "--compile", "all"}), 0);
  EXPECT_EQ(out, both);
}

TEST_F(CompileOptionTest, OldGoalRadiiAreUpgradedWithTheirBackupsOnlyWhenAsked) {
  configure("levels/");
  level("levels/a.map", oldGoalMap);
  // 251 letters and .map make 255 bytes, the longest name common Linux file systems take. A .bak
  // would need 259, while .sol is as long as .map, so the level can still be compiled.
  const std::string longName = "levels/" + std::string(251, 'l') + ".map";  // no room for .bak
  level(longName, oldGoalMap);
  // Both levels compile; the failed upgrade alone makes the status 1.
  EXPECT_EQ(run({"--compile", "all", "--upgrade-goal-radii"}), 1);
  EXPECT_EQ(out, "levels/a.map\n" + longName +
                     "\nCompiled 2 levels: 1 goal radius upgrade failed; old goal radius upgraded "
                     "in levels/a.map; goal radius upgrade failed in " +
                     longName + " (its name leaves no room for the backup)\n");
  const std::string upgraded = readFile(gameDir + "/levels/a.map");
  EXPECT_EQ(upgraded.find("\"radius\" \"0.125\""), std::string::npos) << upgraded;
  EXPECT_EQ(readFile(gameDir + "/levels/a.map.bak"), oldGoalMap);
  // Without a backup the map is not touched.
  EXPECT_EQ(readFile(gameDir + "/" + longName), oldGoalMap);
  EXPECT_EQ(compileLog().size(), 2u);  // compiled all the same, as after a "y" that failed
  // Upgraded once: the next run finds nothing to upgrade, and without the option nothing is.
  EXPECT_EQ(run({"--compile", "all", "--upgrade-goal-radii", "levels/a"}), 0);
  EXPECT_EQ(out, "levels/a.map\nCompiled 1 level: all succeeded\n");
  // The same old radius, when no upgrade is asked for, is only mentioned and does not fail the
  // run.
  EXPECT_EQ(run({"--compile", "all", "levels/l"}), 0);
  EXPECT_EQ(out, longName +
                     "\nCompiled 1 level: all succeeded; old goal radius left as it was in " +
                     longName + "\n");
}

TEST_F(CompileOptionTest, ADirectoryPastThePathLengthItCanGiveIsNamedAndFailsTheRun) {
  configure("levels/");
  level("levels/a.map", goodMap);
  // Made one name at a time from a descriptor: the whole path is more than the system takes.
  const std::string part(250, 'p');
  std::string path = "levels/";
  int dir = open((gameDir + "/levels").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Each round adds 251 characters. With a PATH_MAX of 4096, 16 rounds give 7 + 4016 = 4023 and
  // the 17th gives 4274, past the limit but far from the 64 directories at which the walk stops by
  // itself.
  while (path.size() < PATH_MAX) {
    ASSERT_EQ(mkdirat(dir, part.c_str(), 0755), 0);
    const int inner = openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The parent is closed only after the child has been made and opened through it, so one
    // descriptor at a time is enough.
    close(dir);
    dir = inner;
    path += part + "/";
  }
  // A map at the very bottom, which would join the list if the walk got there.
  close(openat(dir, "far.map", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  close(dir);
  EXPECT_EQ(run({"--compile", "all"}), 1);
  EXPECT_EQ(out, path + ": cannot be read (File name too long)\nlevels/a.map\n" +
                     "Compiled 1 level: 1 directory not read\n");
}

// A pack's CI with a profile: its options after data, its deploy copy of each level that
// compiled; a profile not there is misuse, a broken file is told and the rest of it used.
TEST_F(CompileOptionTest, AProfileGivesItsOptionsAndDeploysWhatCompiled) {
  configure("levels/");
  level("levels/a.map", goodMap);
  level("levels/b.map", failingMap);
  writeFile(startDir + "/profiles.ini",
            "[first]\n[ci]\noptions = --csv\njobs = 2\ndeploy = ../deployed\nbogus = 1\n");
  // The failure of b.map makes the status 1; the last run below succeeds with the unknown key
  // still in the file.
  EXPECT_EQ(run({"--profile", "ci", "--compile", "all"}), 1);
  // Two compiles side by side write the log in whichever order they end.
  std::vector<std::string> compiled = compileLog();
  std::sort(compiled.begin(), compiled.end());
  EXPECT_EQ(compiled, (std::vector<std::string>{"[bake.exe] [levels/a.map] [data] [--csv]",
                                                "[bake.exe] [levels/b.map] [data] [--csv]"}));
  EXPECT_EQ(readFile(root + "/deployed/a.sol"), readFile(gameDir + "/levels/a.sol"));
  // Only a.sol: a level that failed is not deployed.
  EXPECT_EQ(dirNames(root + "/deployed"), std::set<std::string>{"a.sol"});
  EXPECT_NE(err.find("bakeUI: profiles.ini line 6: unknown key \"bogus\""), std::string::npos)
      << err;
  EXPECT_EQ(run({"--profile", "nope", "--compile", "all"}), 2);
  // Compared up to the end of the stream, so nothing may follow the refusal; the complaint about
  // the unknown key comes before it.
  EXPECT_EQ(err.substr(err.find("bakeUI: profiles.ini has no")),
            "bakeUI: profiles.ini has no profile [nope]\n");
  // The log runs on across the runs of a test, so the two entries are those of the first run.
  EXPECT_EQ(compileLog().size(), 2u);                   // nothing compiled
  EXPECT_EQ(run({"--compile", "all", "levels/a"}), 0);  // the first profile: no options
  EXPECT_EQ(compileLog().back(), "[bake.exe] [levels/a.map] [data]");
}
