/*
 * Checks the arguments built for the compiler, what counts as a compiler being present, and what a
 * run leaves behind; the .sol files and the argument log show whether and how it ran.
 */
#include "app/map_compiler.h"

#include "app/compiling.h"
#include "testing/app_test.h"

// A leading "-" gets "./" in front so that the path cannot be read as an option; "levels/-x.map"
// does not begin with one and stays as it is.
TEST(CompilerArguments, PathIsOneArgumentThenData) {
  const struct {
    const char* path;
    const char* expected;
  } cases[] = {
      {"levels/a.map", "levels/a.map"},
      {"my levels/hole 1.map", "my levels/hole 1.map"},
      {"-x.map", "./-x.map"},
      {"--help", "./--help"},
      {"levels/-x.map", "levels/-x.map"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compilerArguments(c.path), (std::vector<std::string>{c.expected, "data"})) << c.path;
  }
}

using MapCompilerTest = AppTest;

TEST_F(MapCompilerTest, PresenceNeedsAReadableFileNamedBakeExe) {
  EXPECT_FALSE(compilerPresent(gameDir));
  std::filesystem::create_directory(gameDir + "/bake.exe");
  EXPECT_FALSE(compilerPresent(gameDir));  // a directory of that name does not count
  installCompiler(startDir);
  EXPECT_TRUE(compilerPresent(startDir));
  EXPECT_TRUE(compilerPresent("."));
  EXPECT_TRUE(compilerPresent(startDir + "/"));
  // An empty path is refused even though the working directory holds a compiler.
  EXPECT_FALSE(compilerPresent(""));
}

TEST_F(MapCompilerTest, CompilerRunsFromTheWorkingDirectoryWithTheWholePath) {
  installCompiler(startDir);
  std::filesystem::create_directory("my levels");
  writeFile("my levels/hole 1.map", "{\n}\n");
  writeFile("-x.map", "{\n}\n");
  runCompiler(app.batch.compiles, "my levels/hole 1.map");
  runCompiler(app.batch.compiles, "-x.map");
  EXPECT_TRUE(pathExists("my levels/hole 1.sol"));
  EXPECT_TRUE(pathExists("-x.sol"));
  // Brackets set each argument apart, so a path split at its space would show.
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [my levels/hole 1.map] [data]",
                                                    "[bake.exe] [./-x.map] [data]"}));
}

TEST_F(MapCompilerTest, MissingCompilerIsNotReported) {
  writeFile("a.map", "{\n}\n");
  runCompiler(app.batch.compiles, "a.map");
  EXPECT_FALSE(pathExists("a.sol"));
}
