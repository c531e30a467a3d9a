/*
 * Checks runAndWait by starting programs and comparing its return value with the log and the
 * output files they leave. The fixture makes a scratch directory and names the log in the
 * environment, which the child inherits, so a test sets the mode or sleep variables before the
 * call. TearDown unsets them so that no test's settings reach the next.
 */
#include "platform/process/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "testing/scratch_dir.h"
#include "testing/standin.h"
#include "testing/test_files.h"
#include "testing/working_dir.h"

class RunAndWait : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string standin = standinPath();
  std::string log;
  // Destroyed before dir, as members go in reverse order of declaration.
  SavedWorkingDir savedDir;
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    ASSERT_EQ(access(standin.c_str(), X_OK), 0) << "stand-in compiler missing: " << standin;
    log = dir / "args.log";
    setenv("BAKE_STANDIN_LOG", log.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BAKE_STANDIN_LOG");
    unsetenv("BAKE_STANDIN_MODE");
    unsetenv("BAKE_STANDIN_SLEEP_MS");
  }
};

TEST_F(RunAndWait, AProgramThatCannotStartGivesMinusOne) {
  writeFile(dir / "plain", "not a program\n");
  writeFile(dir / "script", "echo started >> ran\n");  // no "#!": only a shell would run it
  ASSERT_EQ(chmod((dir / "script").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir / "folder").c_str(), 0755), 0);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  for (const std::string& program :
       {dir / "missing", std::string("sh"), std::string("ls"), dir / "plain", dir / "script",
        dir / "folder", std::string()}) {
    EXPECT_EQ(runAndWait(program, {"a"}), -1) << program;  // also: no search path, no shell
  }
  // The script's one command would create this file in the working directory, so its absence shows
  // that no shell ran it.
  EXPECT_NE(access("ran", F_OK), 0);
}

TEST_F(RunAndWait, TheArgumentVectorArrivesExactly) {
  EXPECT_EQ(runAndWait(standin, {"levels/a b.map", "data"}), 1);  // that map does not exist
  EXPECT_EQ(runAndWait(standin, {"$HOME *.map", "'q' \"r\"", ""}), 2);
  EXPECT_EQ(runAndWait(standin, {}), 2);
  // Spaces, $HOME, * and quotes stay as given, and the empty last argument still arrives, as [].
  EXPECT_EQ(readFile(log),
            "[bake.exe] [levels/a b.map] [data]\n"
            "[bake.exe] [$HOME *.map] ['q' \"r\"] []\n"
            "[bake.exe]\n");
  // The explicit length 3 keeps the NUL inside the string; runAndWait refuses it before starting
  // anything.
  EXPECT_EQ(runAndWait(standin, {std::string("a\0b", 3), "data"}), -1);
}

TEST_F(RunAndWait, ARelativeProgramIsTakenFromTheWorkingDirectory) {
  ASSERT_EQ(symlink(standin.c_str(), (dir / "bake.exe").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "levels").c_str(), 0755), 0);
  writeFile(dir / "levels/a b.map", "{\n\"message\" \"a { in text\"\n{ brush }\n}\n");
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  EXPECT_EQ(runAndWait("bake.exe", {"levels/a b.map", "data"}), 0);
  // The outer braces make the entity and the inner pair the brush; the brace inside the quotes
  // counts for neither.
  EXPECT_EQ(readFile("levels/a b.sol"),
            "SOL stand-in\nmap levels/a b.map\nentities 1\nbrushes 1\n");
  EXPECT_EQ(readFile(log), "[bake.exe] [levels/a b.map] [data]\n");
}

TEST_F(RunAndWait, ExitStatusesAndSignals) {
  writeFile(dir / "good.map", "{ { } }\n");
  writeFile(dir / "open.map", "{ { }\n");
  writeFile(dir / "shut.map", "} {\n");
  EXPECT_EQ(runAndWait(standin, {dir / "open.map", "data"}), 1);
  EXPECT_EQ(runAndWait(standin, {dir / "shut.map", "data"}), 1);
  EXPECT_EQ(runAndWait(standin, {dir.path, "data"}), 1);  // a directory cannot be read
  EXPECT_NE(access((dir / "open.sol").c_str(), F_OK), 0);
  EXPECT_NE(access((dir / "shut.sol").c_str(), F_OK), 0);
  setenv("BAKE_STANDIN_MODE", "fail", 1);
  EXPECT_EQ(runAndWait(standin, {dir / "good.map", "data"}), 3);
  setenv("BAKE_STANDIN_MODE", "crash", 1);
  EXPECT_EQ(runAndWait(standin, {dir / "good.map", "data"}), 128 + SIGSEGV);
  // Neither the failed nor the crashed run left output, so the file read below comes from the last
  // run.
  EXPECT_NE(access((dir / "good.sol").c_str(), F_OK), 0);
  unsetenv("BAKE_STANDIN_MODE");
  EXPECT_EQ(runAndWait(standin, {dir / "good.map", "data"}), 0);
  EXPECT_EQ(readFile(dir / "good.sol").substr(0, 13), "SOL stand-in\n");
}

// An empty handler rather than SIG_IGN, because an ignored signal would not interrupt waitpid.
static void ignoreAlarm(int) {}

TEST_F(RunAndWait, AnInterruptedWaitGoesOnWaiting) {
  writeFile(dir / "good.map", "{}\n");
  struct sigaction alarmAction = {}, previous = {};
  alarmAction.sa_handler = ignoreAlarm;  // no SA_RESTART: waitpid sees EINTR
  ASSERT_EQ(sigaction(SIGALRM, &alarmAction, &previous), 0);
  const struct itimerval every20ms = {{0, 20000}, {0, 20000}}, off = {};
  // The first alarm comes after 20 ms, then one every 20 ms, so about ten fall within the child's
  // 200 ms sleep.
  ASSERT_EQ(setitimer(ITIMER_REAL, &every20ms, nullptr), 0);
  setenv("BAKE_STANDIN_SLEEP_MS", "200", 1);
  const int status = runAndWait(standin, {dir / "good.map", "data"});
  // Stopped before the old action returns: an alarm under the default action would end the test
  // process.
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(access((dir / "good.sol").c_str(), F_OK), 0);
}
