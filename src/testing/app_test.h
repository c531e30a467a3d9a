// Shared set-up of the application tests: a headless window, a fresh App, a start directory
// and a compiler directory holding the real stand-in compiler under the name bake.exe.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "testing/glyph_match.h"
#include "testing/headless_screen.h"
#include "testing/scratch_dir.h"
#include "testing/standin.h"
#include "testing/test_files.h"
#include "testing/window_headless.h"
#include "testing/working_dir.h"

struct AppTest : ::testing::Test {
  App app;  // the state the program's start would own, handed to each call as there
  SavedWorkingDir savedDir;
  HeadlessScreen headless;  // open already; startUp opens it afresh as the program does
  HeadlessWindow& window = headless.window;
  ScratchDir scratch;
  std::string root = scratch.path;
  std::string startDir;  // where the program is started: settings file and FS.ini
  std::string gameDir;   // the compiler directory
  std::string logPath;   // the stand-in's record of its argument vectors
  std::string stateHomeBefore;

  void SetUp() override {
    ASSERT_FALSE(scratch.path.empty());
    startDir = root + "/start";
    gameDir = root + "/game";
    logPath = root + "/compile.log";
    std::filesystem::create_directory(startDir);
    std::filesystem::create_directory(gameDir);
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    setenv("BAKE_STANDIN_LOG", logPath.c_str(), 1);
    const char* state = getenv("XDG_STATE_HOME");
    stateHomeBefore = state ? state : "";
    setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);  // what compiles took: this test's
    unsetenv("BAKE_STANDIN_SLEEP_MS");
    unsetenv("BAKE_STANDIN_MODE");
    unsetenv("BAKE_STANDIN_WAIT_FILE");
  }

  void TearDown() override {
    unsetenv("BAKE_STANDIN_LOG");
    setenv("XDG_STATE_HOME", stateHomeBefore.c_str(), 1);
  }

  void installCompiler(const std::string& dir) {
    const std::string standin = standinPath();
    ASSERT_EQ(access(standin.c_str(), X_OK), 0) << "stand-in compiler missing: " << standin;
    ASSERT_EQ(symlink(standin.c_str(), (dir + "/bake.exe").c_str()), 0);
  }

  void writeSettings(const std::string& content) { writeFile(startDir + "/bakeUI.ini", content); }

  // A map at path (below gameDir) dated mapSeconds and, when compiledAt is not 0, its compiled
  // level dated then.
  void writeLevel(const std::string& path, const std::string& content, time_t mapSeconds,
                  time_t compiledAt = 0) {
    std::filesystem::create_directories(std::filesystem::path(gameDir + "/" + path).parent_path());
    writeFile(gameDir + "/" + path, content, mapSeconds);
    if (compiledAt == 0) return;
    writeFile(gameDir + "/" + path.substr(0, path.size() - 4) + ".sol", "SOL\n", compiledAt);
  }

  // A configured start: compiler in gameDir, the given level directory.
  void configure(const std::string& levelDir) {
    installCompiler(gameDir);
    writeSettings(gameDir + "\r\n" + levelDir + "\r\n");
  }

  void type(const std::string& text) {
    for (const char c : text) window.script.push_back(Key(1, c));
  }
  void press(const Key& key) { window.script.push_back(key); }

  // The argument vectors the stand-in received, one line per run.
  std::vector<std::string> compileLog() const {
    std::vector<std::string> lines;
    std::ifstream in(logPath);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  const std::vector<uint32_t>& lastShown() const { return window.presented.back(); }
};
