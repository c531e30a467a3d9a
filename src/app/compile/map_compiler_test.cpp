#include "app/compile/map_compiler.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>

#include "app/compile/compile_option.h"
#include "app/compile/compiling.h"
#include "testing/app_test.h"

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
  EXPECT_EQ(compileLog(), (std::vector<std::string>{"[bake.exe] [my levels/hole 1.map] [data]",
                                                    "[bake.exe] [./-x.map] [data]"}));
}

// In a directory others may change, the compiler reaches the map through the directory held
// open for it, and writes its compiled file there; the record keeps the path the user knows.
TEST_F(MapCompilerTest, UnderADirectoryOthersMayWriteTheMapIsReachedThroughTheHeldDirectory) {
  installCompiler(startDir);
  std::filesystem::create_directories("shared/set");
  ASSERT_EQ(chmod("shared", 0777), 0);
  writeFile("shared/set/a.map", "{\n}\n");
  runCompiler(app.batch.compiles, "shared/set/a.map");
  EXPECT_TRUE(pathExists("shared/set/a.sol"));
  ASSERT_EQ(compileLog().size(), 1u);
  const std::string logged = compileLog()[0];
  EXPECT_TRUE(logged.starts_with("[bake.exe] [/proc/self/fd/")) << logged;
  EXPECT_TRUE(logged.ends_with("/a.map] [data]")) << logged;
  ASSERT_EQ(app.batch.compiles.records.size(), 1u);
  EXPECT_EQ(app.batch.compiles.records[0].mapPath, "shared/set/a.map");
  EXPECT_TRUE(runSucceeded(app.batch.compiles.records[0].run));
}

TEST_F(MapCompilerTest, MissingCompilerIsNotReported) {
  writeFile("a.map", "{\n}\n");
  runCompiler(app.batch.compiles, "a.map");
  EXPECT_FALSE(pathExists("a.sol"));
}

// What came out of the terminal until the child ended; false when it had not ended within a
// minute (it is then killed).
static bool readTerminalUntilEnd(int master, pid_t child, std::string& seen, int& status) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  char buffer[4096];
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 100) > 0) {
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) seen.append(buffer, size_t(got));
    }
    if (waitpid(child, &status, WNOHANG) == child) break;
    if (std::chrono::steady_clock::now() > giveUp) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return false;
    }
  }
  for (ssize_t got; (got = read(master, buffer, sizeof buffer)) > 0;)
    seen.append(buffer, size_t(got));
  return true;
}

// Run from a terminal, a compiler runs in a process group the terminal does not serve: a read of
// the terminal would stop it for good, and bakeUI with it. It reads an empty input instead.
TEST_F(MapCompilerTest, ACompilerThatReadsItsInputUnderATerminalGetsNothingAndEnds) {
  const std::string compiler = gameDir + "/bake.exe";
  writeFile(compiler,
            "#!/bin/sh\nread line\necho \"read [$line]\"\nexec '" + standinPath() + "' \"$@\"\n");
  ASSERT_EQ(chmod(compiler.c_str(), 0755), 0);
  writeSettings(gameDir + "\r\nlevels/\r\n");
  writeLevel("levels/a.map", "{\n}\n", time(nullptr) - 60);
  const CommandLine options = parseCommandLine({"bakeUI", "--compile", "all"});
  int master = -1;
  std::fflush(nullptr);
  const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) _exit(runCompileOption(options));
  std::string seen;
  int status = 0;
  const bool ended = readTerminalUntilEnd(master, child, seen, status);
  close(master);
  ASSERT_TRUE(ended) << "bakeUI --compile hung on a compiler reading its input: " << seen;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << seen;
  EXPECT_NE(seen.find("read []"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Compiled 1 level: all succeeded"), std::string::npos) << seen;
}
