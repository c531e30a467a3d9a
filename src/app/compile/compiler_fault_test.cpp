// A compiler that is missing, cannot run, crashes, fails, floods its output or leaves a child
// running: nothing of the map is lost, the row keeps showing what is true, nothing is left
// running, and the next key is acted on as usual.
#include <sys/stat.h>

#include <filesystem>

#include "app/compile/compile_option.h"
#include "app/start/startup.h"
#include "testing/fault_test.h"

using CompilerFaultTest = FaultTest;

struct CompilerFault {
  const char* name;
  const char* mode;  // BAKE_STANDIN_MODE, or "" for a stand-in that works
  void (*breakIt)(const std::string& compiler);
  const char* statusAfter;
  size_t runs;  // arguments the stand-in logged: it ran at all
};

static void leaveAlone(const std::string&) {}
static void removeIt(const std::string& compiler) {
  unlink(compiler.c_str());
}
static void replaceWith(const std::string& compiler, const std::string& content, mode_t mode) {
  unlink(compiler.c_str());
  writeFile(compiler, content);
  chmod(compiler.c_str(), mode);
}
static void notExecutable(const std::string& compiler) {
  replaceWith(compiler, "#!/bin/sh\nexit 0\n", 0644);
}
static void garbageProgram(const std::string& compiler) {
  replaceWith(compiler,
              std::string("\x7f"
                          "ELF\x02\x01\x01garbage",
                          14),
              0755);
}
static void directoryInstead(const std::string& compiler) {
  unlink(compiler.c_str());
  mkdir(compiler.c_str(), 0755);
}

TEST_F(CompilerFaultTest, FaultsOfTheCompilerLoseNothingAndTheLoopGoesOn) {
  const CompilerFault faults[] = {
      {"missing", "", removeIt, "Needs to be compiled", 0},
      {"not executable", "", notExecutable, "Needs to be compiled", 0},
      {"not a program", "", garbageProgram, "Needs to be compiled", 0},
      {"a directory", "", directoryInstead, "Needs to be compiled", 0},
      {"crashes on a signal", "crash", leaveAlone, "Needs to be compiled", 1},
      {"exits with status 3", "fail", leaveAlone, "Needs to be compiled", 1},
      {"prints megabytes, then compiles", "spew", leaveAlone, "Level up-to-date", 1},
      {"leaves a child holding its output", "orphan", leaveAlone, "Level up-to-date", 1},
  };
  const std::string mapText = "{\n\"classname\" \"worldspawn\"\n}\n";
  configure("./");
  const std::string pidFile = root + "/pids";
  setenv("BAKE_STANDIN_PID_FILE", pidFile.c_str(), 1);
  for (const CompilerFault& fault : faults) {
    SCOPED_TRACE(fault.name);
    std::filesystem::remove_all(gameDir);
    std::filesystem::create_directory(gameDir);
    installCompiler(gameDir);
    writeFile(gameDir + "/a.map", mapText);
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    app = App{};
    ASSERT_TRUE(startUp(app));
    fault.breakIt(gameDir + "/bake.exe");
    setenv("BAKE_STANDIN_MODE", fault.mode, 1);
    {
      HangGuard guard(120);
      StdoutToFile output(root + "/compiler.out");
      EXPECT_FALSE(pass(keyEnter));
    }
    EXPECT_EQ(readFile(gameDir + "/a.map"), mapText);
    EXPECT_EQ(compileLog().size(), fault.runs);
    std::filesystem::remove(logPath);
    for (pid_t left : notedPids(pidFile)) EXPECT_TRUE(endsSoon(left)) << "still runs: " << left;
    std::filesystem::remove(pidFile);
    // Each pass shows what the key before it did.
    EXPECT_FALSE(pass("x"));
    EXPECT_EQ(shownName(9), "a");
    EXPECT_EQ(shownStatus(9), fault.statusAfter);
    EXPECT_TRUE(pass(keyEscape));
    EXPECT_EQ(shownRow(7), "Available levels (./x*.map)");
    if (std::string(fault.mode) == "spew") {
      EXPECT_GE(std::filesystem::file_size(root + "/compiler.out"), 5u << 20);
    }
    closeScreen();
    window.presented.clear();
  }
  unsetenv("BAKE_STANDIN_PID_FILE");
}

// bakeUI --compile in a child, its standard output caught in a file: the lines it printed.
static std::string compileOptionOutput(const std::string& outPath) {
  const CommandLine options = parseCommandLine({"bakeUI", "--compile", "all"});
  childStatus([&] {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int devNull = open("/dev/null", O_WRONLY);
    if (out < 0 || devNull < 0 || dup2(out, 1) < 0 || dup2(devNull, 2) < 0) return 99;
    return runCompileOption(options);
  });
  return readFile(outPath);
}

// The errno of the failed start is told wherever the failure is: row 37, F5's header and
// --compile's line.
TEST_F(CompilerFaultTest, ACompilerThatCannotStartSaysWhy) {
  const struct {
    const char* name;
    std::string content;
    mode_t mode;
    const char* reason;
  } cases[] = {
      {"no execute bit", "#!/bin/sh\nexit 0\n", 0644, "Permission denied"},
      {"built for another system", std::string("MZ\x90\0\3\0\0\0", 8), 0755, "Exec format error"},
      {"its interpreter missing", "#!/no/such/interpreter\n", 0755, "No such file or directory"},
  };
  configure("./");
  writeFile(gameDir + "/a.map", "{\n}\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    replaceWith(gameDir + "/bake.exe", c.content, c.mode);
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    app = App{};
    ASSERT_TRUE(startUp(app));
    EXPECT_FALSE(pass(keyEnter));
    EXPECT_FALSE(pass(keyDown));  // each pass shows what the key before it did
    const std::string told = std::string("could not be started: ") + c.reason;
    EXPECT_EQ(shownRow(37), "Compile failed: ./a.map (" + told + ")  <F5> Show output");
    press(keyF5);
    press(keyEscape);  // leaves the output view
    window.presented.clear();
    EXPECT_FALSE(runPass(app));
    bool inHeader = false;
    for (const auto& page : window.presented) {
      inHeader = inHeader || trimmedRow(page, 1).starts_with("./a.map  " + told + "  ");
    }
    EXPECT_TRUE(inHeader);
    closeScreen();
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    EXPECT_EQ(compileOptionOutput(root + "/out"), "./a.map: " + told +
                                                      "\nProblems:\n  ./a.map: failed, " + told +
                                                      "\nCompiled 1 level: 1 failed\n");
  }
}

// A standard output no one reads (a pipe into a pager left alone, a stopped terminal) once held
// the compile, and every key with it, in a write.
TEST_F(CompilerFaultTest, AStandardOutputNoOneReadsHoldsNothingUp) {
  configure("./");
  writeFile(gameDir + "/a.map", "{\n\"classname\" \"worldspawn\"\n}\n");
  ASSERT_EQ(chdir(startDir.c_str()), 0);
  app = App{};
  ASSERT_TRUE(startUp(app));
  const std::string fifo = root + "/stdout.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int unread = open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // a reader that never reads
  ASSERT_GE(unread, 0);
  setenv("BAKE_STANDIN_MODE", "spew", 1);  // 5 MB, far beyond what the FIFO holds
  {
    HangGuard guard(60);
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(unread, 1);
    const bool ended = pass(keyEnter);
    dup2(saved, 1);
    close(saved);
    EXPECT_FALSE(ended);
  }
  unsetenv("BAKE_STANDIN_MODE");
  close(unread);
  EXPECT_EQ(compileLog().size(), 1u);
  EXPECT_EQ(app.batch.compiles.records.size(), 1u);
  EXPECT_GE(app.batch.compiles.records[0].run.output.totalBytes, 5u << 20);
  EXPECT_FALSE(pass("x"));
  EXPECT_EQ(shownName(9), "a");
  EXPECT_EQ(shownStatus(9), "Level up-to-date");
  EXPECT_TRUE(pass(keyEscape));
}
