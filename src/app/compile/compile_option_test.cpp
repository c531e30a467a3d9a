#include "app/compile/compile_option.h"

#include <fcntl.h>

#include "testing/app_test.h"
#include "testing/child_process.h"

static const std::string goodMap = "{\n\"classname\" \"worldspawn\"\n}\n";
static const std::string warningMap = "{\n\"m\" \"mtrl/missing_x\"\n}\n";
static const std::string failingMap = "{\n";
static const std::string oldGoalMap =
    "{\n\"classname\" \"info_player_deathmatch\"\n\"radius\" \"0.125\"\n}\n";

// bakeUI --compile run in a child, its standard output and error caught in files.
struct CompileOptionTest : AppTest {
  time_t mapTime = time(nullptr) - 3600;
  std::string out, err;

  void level(const std::string& path, const std::string& content, time_t compiledAt = 0) {
    writeLevel(path, content, mapTime, compiledAt);
  }

  int run(const std::vector<std::string>& args) {
    std::vector<std::string> all{"bakeUI"};
    all.insert(all.end(), args.begin(), args.end());
    const CommandLine options = parseCommandLine(all);
    EXPECT_EQ(options.action, CommandLineAction::Compile) << options.error;
    const std::string outPath = root + "/out", errPath = root + "/err";
    const int status = childStatus([&] {
      const int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) return 99;
      return runCompileOption(options);
    });
    out = readFile(outPath);
    err = readFile(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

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
    EXPECT_NE(err.find("bake.exe: braces do not balance in levels/set/c.map"), std::string::npos);
    EXPECT_EQ(readFile(gameDir + "/levels/set/d.map"), oldGoalMap);  // never asked, never changed
    std::filesystem::remove(gameDir + "/levels/b.sol");
    std::filesystem::remove(gameDir + "/levels/set/d.sol");
  }
}

// A map saved 0.8 s after its compile, in the same second, is outdated, as its row says.
TEST_F(CompileOptionTest, AMapSavedInTheSecondOfItsCompileIsOutdated) {
  configure("levels/");
  level("levels/a.map", goodMap);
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
  EXPECT_EQ(run({"--compile", "all", "levels/s"}), 0);
  EXPECT_EQ(out, "levels/set/c.map\nCompiled 1 level: all succeeded\n");
  EXPECT_EQ(run({"--compile", "outdated"}), 0);
  EXPECT_EQ(out, "Compiled 0 levels: nothing to compile\n");
  EXPECT_EQ(run({"--compile", "outdated", "other/"}), 1);
  std::filesystem::remove(gameDir + "/bake.exe");
  EXPECT_EQ(run({"--compile", "all"}), 2);
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("no bake.exe in"), std::string::npos) << err;
}

// A pack's CI with a profile: its options after data, its deploy copy of each level that
// compiled; a profile not there is misuse, a broken file is told and the rest of it used.
TEST_F(CompileOptionTest, AProfileGivesItsOptionsAndDeploysWhatCompiled) {
  configure("levels/");
  level("levels/a.map", goodMap);
  level("levels/b.map", failingMap);
  writeFile(startDir + "/profiles.ini",
            "[first]\n[ci]\noptions = --csv\njobs = 2\ndeploy = ../deployed\nbogus = 1\n");
  EXPECT_EQ(run({"--profile", "ci", "--compile", "all"}), 1);
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [levels/a.map] [data] [--csv]",
                                                    "[bake.exe] [levels/b.map] [data] [--csv]"}));
  EXPECT_EQ(readFile(root + "/deployed/a.sol"), readFile(gameDir + "/levels/a.sol"));
  EXPECT_EQ(dirNames(root + "/deployed"), std::set<std::string>{"a.sol"});
  EXPECT_NE(err.find("bakeUI: profiles.ini line 6: unknown key \"bogus\""), std::string::npos)
      << err;
  EXPECT_EQ(run({"--profile", "nope", "--compile", "all"}), 2);
  EXPECT_EQ(err.substr(err.find("bakeUI: profiles.ini has no")),
            "bakeUI: profiles.ini has no profile [nope]\n");
  EXPECT_EQ(compileLog().size(), 2u);                   // nothing compiled
  EXPECT_EQ(run({"--compile", "all", "levels/a"}), 0);  // the first profile: no options
  EXPECT_EQ(compileLog().back(), "[bake.exe] [levels/a.map] [data]");
}
