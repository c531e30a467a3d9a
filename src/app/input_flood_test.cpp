// Floods of input: ten thousand keys while a compile runs leave only the newest fifteen, and a
// filter typed to 65,000 bytes slows a pass but never breaks it.
#include <chrono>
#include <thread>

#include "app/start/startup.h"
#include "testing/fault_test.h"

using InputFloodTest = FaultTest;

TEST_F(InputFloodTest, TenThousandKeysDuringACompileKeepTheNewestFifteen) {
  configure("./");
  writeFile(gameDir + "/a.map", "{\n}\n");
  const std::string go = root + "/go";
  setenv("BAKE_STANDIN_WAIT_FILE", go.c_str(), 1);
  ASSERT_TRUE(startUp(app));
  // Keys that would each act if they survived: prompts, batches, deletes, compiles.
  const Key junk[] = {keyF4, keyF2, keyDelete, keyEnter, "z", keyPageDown, keyF12, keyEscape};
  const std::string kept = "abcdefghijklmn";
  std::thread flood([&] {
    // The compiler has started once it has logged its arguments; it then waits for "go".
    while (compileLog().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int i = 0; i < 10000 - int(kept.size()) - 1; ++i) queueKey(junk[i % std::size(junk)]);
    for (const char c : kept) queueKey(Key(1, c));
    queueKey(keyEscape);
    writeFile(go, "");
  });
  press(keyEnter);
  HangGuard guard(180);
  EXPECT_EQ(runCommandLoop(app), 0);
  flood.join();
  EXPECT_EQ(app.filter, "./" + kept);
  EXPECT_EQ(trimmedRow(lastShown(), 7), "Available levels (./" + kept + "*.map)");
  EXPECT_EQ(compileLog().size(), 1u);
  EXPECT_TRUE(pathExists(gameDir + "/a.sol"));
  EXPECT_TRUE(app.attribute.empty());  // no F4 prompt ran
  unsetenv("BAKE_STANDIN_WAIT_FILE");
}

// How long one pass takes with the filter as it stands, in milliseconds.
static double timedPass(InputFloodTest& test, const Key& key) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(test.pass(key));
  test.window.presented.clear();  // each shown page is a copy of 1.9 MB
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
      .count();
}

TEST_F(InputFloodTest, FilterTypedTo65000Bytes) {
  configure("./");
  writeFile(gameDir + "/a.map", "{\n}\n");
  ASSERT_TRUE(startUp(app));
  HangGuard guard(300);
  // Every key goes through the command table; every 6,500th also through a whole pass.
  const int length = 65000;
  std::string typed;
  double slowest = 0;
  for (int i = 0; i < length; ++i) {
    const Key key(1, char(32 + i % 95));  // every printable byte, "/", "\", "*" and "?" too
    typed += key;
    if ((i + 1) % 6500 == 0) {
      slowest = std::max(slowest, timedPass(*this, key));
    } else {
      EXPECT_FALSE(dispatchKey(app, key));
    }
  }
  EXPECT_EQ(app.filter, "./" + typed);
  slowest = std::max(slowest, timedPass(*this, keyBackspace));
  RecordProperty("slowestPassMs", std::to_string(slowest));
  std::printf("a pass with a %zu-byte filter took at most %.1f ms\n", app.filter.size(), slowest);
  // The footer is placed by row, so it stands where it always does under the wrapped filter.
  EXPECT_TRUE(pass(keyEscape));
  EXPECT_EQ(shownRow(35), "No map files exist. Adjust your filter, or make a new level/hole.");
  EXPECT_EQ(shownRow(36).substr(0, 19), "<ESC> Leave bakeUI,");
  EXPECT_EQ(app.filter, "./" + typed.substr(0, typed.size() - 1));
}
