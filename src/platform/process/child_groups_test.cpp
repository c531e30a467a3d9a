#include "platform/process/child_groups.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/process/process.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/standin.h"
#include "testing/test_files.h"

class ChildGroups : public ::testing::Test {
 protected:
  ScratchDir dir;
  std::string standin = standinPath();
  std::string pidFile;
  std::string map;
  void SetUp() override {
    ASSERT_EQ(access(standin.c_str(), X_OK), 0) << "stand-in compiler missing: " << standin;
    pidFile = dir / "pids";
    map = dir / "a.map";
    writeFile(map, "{}\n");
    setenv("BAKE_STANDIN_PID_FILE", pidFile.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BAKE_STANDIN_PID_FILE");
    unsetenv("BAKE_STANDIN_MODE");
  }
  pid_t start(const char* mode) {
    setenv("BAKE_STANDIN_MODE", mode, 1);
    // The exec finds the end of the list by the null pointer. A local vector lives long enough,
    // because spawnInOwnGroup returns only once the exec has succeeded or failed.
    std::vector<char*> argv = {standin.data(), map.data(), const_cast<char*>("data"), nullptr};
    return spawnInOwnGroup(standin.c_str(), argv.data());
  }
};

TEST_F(ChildGroups, AStoppedProgramEndsOnSigtermOrElseOnSigkill) {
  // A death by signal is reported as 128 plus its number: SIGTERM (15) gives 143 and SIGKILL (9)
  // gives 137, so the status alone shows which of the two was needed.
  const struct {
    const char* mode;
    int status;
  } cases[] = {{"hang", 128 + SIGTERM}, {"stubborn", 128 + SIGKILL}};
  for (const auto& stopped : cases) {
    SCOPED_TRACE(stopped.mode);
    // The pid noted in the case before would otherwise still be there for awaitPids to find.
    unlink(pidFile.c_str());
    const pid_t group = start(stopped.mode);
    ASSERT_GT(group, 0);
    // Once noted, the stand-in has set up what it does with SIGTERM.
    ASSERT_EQ(awaitPids(pidFile, 1), std::vector<pid_t>{group});
    EXPECT_EQ(getpgid(group), group);
    EXPECT_EQ(runningChildGroups(), 1u);
    int status = 0;
    std::thread waiter([&] { status = waitForChildGroup(group); });
    stopChildGroup(group, 300);
    waiter.join();
    EXPECT_EQ(status, stopped.status);
    EXPECT_EQ(runningChildGroups(), 0u);
  }
}

// The start blocks every signal while the child borrows bakeUI's memory: the program must start
// with none blocked, and the caller get its own mask back.
TEST_F(ChildGroups, AProgramStartsWithNoSignalBlockedAndTheCallerKeepsItsMask) {
  sigset_t mine, before;
  sigemptyset(&mine);
  sigaddset(&mine, SIGUSR1);
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &mine, &before), 0);
  const pid_t group = start("hang");
  ASSERT_GT(group, 0);
  ASSERT_EQ(awaitPids(pidFile, 1), std::vector<pid_t>{group});
  const std::string status = readFile("/proc/" + std::to_string(group) + "/status");
  // The mask is printed in hexadecimal, one bit a signal from the lowest up: an inherited SIGUSR1
  // (10) would show as 0000000000000200.
  EXPECT_NE(status.find("\nSigBlk:\t0000000000000000\n"), std::string::npos) << status;
  sigset_t now;
  // Puts the old mask back and fetches the one the start left behind in a single call. SIGUSR2 is
  // compared with before, not with 0, since the test process may have been started with it
  // blocked.
  ASSERT_EQ(pthread_sigmask(SIG_SETMASK, &before, &now), 0);
  EXPECT_EQ(sigismember(&now, SIGUSR1), 1);
  EXPECT_EQ(sigismember(&now, SIGUSR2), sigismember(&before, SIGUSR2));
  std::thread waiter([&] { waitForChildGroup(group); });
  stopChildGroup(group, 300);
  waiter.join();
}

TEST_F(ChildGroups, WhatAProgramLeavesRunningInItsGroupEndsWithIt) {
  setenv("BAKE_STANDIN_MODE", "orphan", 1);
  EXPECT_EQ(runAndWait(standin, {map, "data"}), 0);
  const std::vector<pid_t> left = notedPids(pidFile);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_TRUE(endsSoon(left[0]));
  EXPECT_EQ(readFile(dir / "a.sol").substr(0, 13), "SOL stand-in\n");
  EXPECT_EQ(runningChildGroups(), 0u);
}

// Ending refuses every later start, so it runs in a child process of its own.
TEST_F(ChildGroups, EndingStopsEveryRunningGroupAndStartsNoMore) {
  const std::string report = reportFromChild([&] {
    std::vector<pid_t> groups;
    for (int i = 0; i < 3; ++i) groups.push_back(start("hang"));
    if (awaitPids(pidFile, 3).size() != 3) return std::string("the stand-ins did not start");
    std::string statuses;
    std::thread ending([] { endAllChildGroups(5000); });
    // These waits reap the programs while the other thread stops them. The 5000 ms are only a
    // ceiling: the stop polls and goes on as soon as all three have ended.
    for (pid_t group : groups) statuses += std::to_string(waitForChildGroup(group)) + " ";
    ending.join();
    return statuses + "then " + std::to_string(start("hang")) + " " +
           std::to_string(runningChildGroups());
  });
  const std::string ended = std::to_string(128 + SIGTERM) + " ";
  EXPECT_EQ(report, ended + ended + ended + "then -1 0");
}

// Once the child has a session of its own, the group's signals no longer reach it.
static bool inOwnSession(pid_t pid) {
  // Waits up to 1000 times 5 ms, about 5 seconds. For a process that is gone getsid gives -1, so
  // the answer is then false.
  for (int i = 0; i < 1000 && getsid(pid) != pid; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return getsid(pid) == pid;
}

TEST_F(ChildGroups, AChildInASessionOfItsOwnEndsWithTheStop) {
  const pid_t group = start("escape");
  ASSERT_GT(group, 0);
  const std::vector<pid_t> pids = awaitPids(pidFile, 2);  // the child, then the stand-in
  ASSERT_EQ(pids.size(), 2u);
  ASSERT_TRUE(inOwnSession(pids[0]));
  int status = 0;
  std::thread waiter([&] { status = waitForChildGroup(group); });
  stopChildGroup(group, 300);
  waiter.join();
  EXPECT_EQ(status, 128 + SIGTERM);
  // No signal sent to the group reached this child; it was ended as a leftover, once
  // waitForChildGroup found no group running any more.
  EXPECT_TRUE(endsSoon(pids[0]));
  EXPECT_EQ(runningChildGroups(), 0u);
}

TEST_F(ChildGroups, AChildOfBakeUIsOwnGroupIsNeverTakenForALeftover) {
  const pid_t own = startChild([] {
    sleep(30);
    return 0;
  });
  ASSERT_GT(own, 0);
  setenv("BAKE_STANDIN_MODE", "orphan", 1);
  EXPECT_EQ(runAndWait(standin, {map, "data"}), 0);
  // Neither registered nor started by a program, this child shares bakeUI's own group and has to
  // survive the clearing of leftovers after the run.
  EXPECT_FALSE(processEnded(own));
  kill(own, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(waitStatusOf(own)));
}

TEST_F(ChildGroups, ARunningProgramDiesWithBakeUI) {
  const pid_t bakeUI = startChild([&] {
    if (start("hang") < 0) return 1;
    pause();
    return 0;
  });
  ASSERT_GT(bakeUI, 0);
  const std::vector<pid_t> pids = awaitPids(pidFile, 1);
  ASSERT_EQ(pids.size(), 1u);
  // SIGKILL leaves bakeUI no chance to stop anything itself, so the program's end has to come from
  // the parent-death signal set before its exec.
  kill(bakeUI, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(waitStatusOf(bakeUI)));
  EXPECT_TRUE(endsSoon(pids[0]));
}
