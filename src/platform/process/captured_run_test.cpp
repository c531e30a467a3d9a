#include "platform/process/captured_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/process/output_copy.h"
#include "testing/scratch_dir.h"
#include "testing/standin.h"
#include "testing/test_files.h"

// A hang would stall the whole test run; the alarm ends the test process instead.
struct RunGuard {
  RunGuard() { alarm(60); }
  ~RunGuard() { alarm(0); }
};

struct CapturedRunTest : ::testing::Test {
  ScratchDir dir;
  RunGuard guard;
  // Members are initialised in the order declared, so dir must stay above this one.
  std::string copyPath = dir / "copied";
  int copyFd = -1;
  void SetUp() override {
    ASSERT_FALSE(dir.path.empty());
    copyFd = open(copyPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(copyFd, 0);
  }
  // Closes whatever copyFd holds by then; a test may have put another descriptor in its place.
  void TearDown() override { close(copyFd); }

  CapturedRun run(const std::string& program, const std::vector<std::string>& arguments,
                  int keptFd = -1) {
    CapturedRun run;
    // The target has to be set before the start, which opens the copy.
    run.copy.target = copyFd;
    // The result can be ignored: a failed start has already ended the run as NotStarted, and
    // finishCapturedRun then returns at its first service.
    startCapturedRun(run, program, arguments, keptFd);
    finishCapturedRun(run);
    return run;
  }
  CapturedRun shell(const std::string& script) { return run("/bin/sh", {"-c", script}); }
};

TEST_F(CapturedRunTest, BothStreamsArriveInTheOrderWrittenAndAreCopiedOnUnchanged) {
  // The shell's printf turns the escape into a carriage return, which must come through as it is.
  // The third line is begun on one stream and ended on the other, so two pipes could not be relied
  // on to give this order.
  const CapturedRun done = shell("echo one; echo two >&2; printf 'th\\rree'; echo >&2; exit 3");
  const std::string expected = "one\ntwo\nth\rree\n";
  EXPECT_EQ(keptOutputText(done.output), expected);
  EXPECT_EQ(readFile(copyPath), expected);
  EXPECT_EQ(done.end, RunEnd::Exited);
  EXPECT_EQ(runEndText(done), "exit status 3");
  EXPECT_FALSE(runSucceeded(done));
  EXPECT_EQ(done.outputFd, -1);
  EXPECT_EQ(done.exitFd, -1);
}

TEST_F(CapturedRunTest, EveryWayARunEndsIsToldApart) {
  const std::string notExecutable = dir / "plain.txt";
  writeFile(notExecutable, "#!/bin/sh\nexit 0\n");
  const std::string foreign = dir / "foreign.exe";  // built for another system
  // The length is given because the bytes hold NULs, which would end a plain C string early. The
  // mode set next lets the start get past the permission check and fail on the format.
  writeFile(foreign, std::string("MZ\x90\0\3\0\0\0", 8));
  chmod(foreign.c_str(), 0755);
  struct Case {
    const char* name;
    std::string program;
    std::vector<std::string> arguments;
    RunEnd end;
    const char* text;
  };
  // "$$" is the shell's own pid, so the crash is that of the program itself and not of a child.
  // The argument with a NUL is four bytes long and is turned down before anything is spawned,
  // hence EINVAL.
  const Case cases[] = {
      {"succeeds", "/bin/sh", {"-c", "exit 0"}, RunEnd::Exited, "exit status 0"},
      {"fails", "/bin/sh", {"-c", "exit 1"}, RunEnd::Exited, "exit status 1"},
      {"crashes", "/bin/sh", {"-c", "kill -SEGV $$"}, RunEnd::Signalled, "killed by signal 11"},
      {"missing",
       dir / "missing",
       {},
       RunEnd::NotStarted,
       "could not be started: No such file or directory"},
      {"a directory", dir.path, {}, RunEnd::NotStarted, "could not be started: Permission denied"},
      {"not executable",
       notExecutable,
       {},
       RunEnd::NotStarted,
       "could not be started: Permission denied"},
      {"another system's",
       foreign,
       {},
       RunEnd::NotStarted,
       "could not be started: Exec format error"},
      {"a NUL in an argument",
       "/bin/sh",
       {std::string("-c\0x", 4)},
       RunEnd::NotStarted,
       "could not be started: Invalid argument"},
  };
  for (const Case& c : cases) {
    const CapturedRun done = run(c.program, c.arguments);
    EXPECT_EQ(done.end, c.end) << c.name;
    EXPECT_EQ(runEndText(done), c.text) << c.name;
    EXPECT_EQ(runSucceeded(done), std::string(c.text) == "exit status 0") << c.name;
  }
}

// Whatever bakeUI's standard input is (a terminal, say), the program reads an empty one.
TEST_F(CapturedRunTest, TheProgramsStandardInputIsDevNull) {
  // cat ends at once on an empty input; on an inherited terminal it would wait there until the
  // alarm.
  const CapturedRun done = shell("readlink /proc/self/fd/0; cat; echo end");
  EXPECT_EQ(keptOutputText(done.output), "/dev/null\nend\n");
}

// Only the descriptor asked for stays open in the program, at its own number; the rest of
// bakeUI's are closed on exec.
TEST_F(CapturedRunTest, AKeptDescriptorIsOpenInTheProgramAtItsOwnNumber) {
  const int kept = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int other = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Numbers 0 to 2 are refused as keptFd, so a lower one here would fail the test for the wrong
  // reason.
  ASSERT_GT(kept, 2);
  ASSERT_GT(other, 2);
  writeFile(dir / "a.map", "{\n}\n");
  // The file is reached through the kept directory's number, which proves both that it is open and
  // that the number is unchanged. "leaked" appears if the other descriptor came through. Without
  // keptFd cat fails, its message is thrown away, and "end" is left alone.
  const std::string script = "cat /proc/self/fd/" + std::to_string(kept) +
                             "/a.map 2>/dev/null; test -e /proc/self/fd/" + std::to_string(other) +
                             " && echo leaked; echo end";
  EXPECT_EQ(keptOutputText(run("/bin/sh", {"-c", script}, kept).output), "{\n}\nend\n");
  EXPECT_EQ(keptOutputText(shell(script).output), "end\n");  // not kept: closed on exec
  const CapturedRun onAStream = run("/bin/sh", {"-c", "exit 0"}, 1);
  EXPECT_EQ(runEndText(onAStream), "could not be started: Bad file descriptor");
  close(kept);
  close(other);
}

static pid_t firstLineAsPid(const CapturedRun& run) {
  // atol stops at the first newline, so a script must print the pid before anything else. Output
  // without a number gives 0.
  return pid_t(atol(keptOutputText(run.output).c_str()));
}

// The run is over when the program is: a child left holding the pipe neither holds the run
// nor outlives it in the program's group.
TEST_F(CapturedRunTest, EndsAtTheProgramsExitThoughAChildHoldsThePipe) {
  // The background sleep inherits the pipe's write end, so end of file would be 30 seconds away.
  // The run ends on the shell's exit instead, and noteExit then ends the rest of the group.
  const CapturedRun done = shell("sleep 30 & echo $!; echo left a child");
  EXPECT_EQ(done.end, RunEnd::Exited);
  EXPECT_EQ(latestOutputLine(done.output), "left a child");
  const pid_t child = firstLineAsPid(done);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(endsSoon(child));
}

TEST_F(CapturedRunTest, StopEndsTheWholeGroupAndKillsWhatIgnoresTheRequest) {
  struct Case {
    const char* name;
    const char* script;
    bool needsKill;
  };
  // An ignored signal stays ignored in the programs a shell starts, so in the second case both
  // sleeps outlast SIGTERM as well. That run takes at least stopGraceMs, 2000 ms, before SIGKILL
  // is sent.
  const Case cases[] = {
      {"obeys SIGTERM", "sleep 30 & echo $!; wait", false},
      {"ignores SIGTERM", "trap '' TERM; sleep 30 & echo $!; while :; do sleep 1; done", true},
  };
  for (const Case& c : cases) {
    CapturedRun running;
    running.copy.target = copyFd;
    ASSERT_TRUE(startCapturedRun(running, "/bin/sh", {"-c", c.script}));
    // The pid is printed after the trap is set and the child started, so a stop from here on meets
    // both in place.
    for (;;) {  // until it has told its child's pid
      ASSERT_FALSE(serviceCapturedRun(running)) << c.name;
      if (!running.output.lastLine.empty()) break;
      waitForCapturedRuns({&running}, 1000);
    }
    stopCapturedRun(running);
    finishCapturedRun(running);
    EXPECT_EQ(running.end, RunEnd::Stopped) << c.name;
    EXPECT_EQ(runEndText(running), "stopped");
    EXPECT_EQ(running.killSent, c.needsKill) << c.name;
    EXPECT_TRUE(endsSoon(firstLineAsPid(running))) << c.name;
  }
}

TEST_F(CapturedRunTest, AFloodIsCountedInFullAndKeptBounded) {
  const std::string standin = standinPath();
  ASSERT_EQ(access(standin.c_str(), X_OK), 0) << standin;
  const std::string map = dir / "a.map";
  writeFile(map, "{\n}\n");
  // Set in the test's own environment for the program to inherit, and unset after the run so that
  // later tests do not see it.
  setenv("BAKE_STANDIN_MODE", "flood", 1);
  setenv("BAKE_STANDIN_FLOOD_BYTES", "3000000", 1);
  const CapturedRun done = run(standin, {map, "data"});
  unsetenv("BAKE_STANDIN_MODE");
  unsetenv("BAKE_STANDIN_FLOOD_BYTES");
  EXPECT_TRUE(runSucceeded(done)) << runEndText(done);
  struct stat copied;
  ASSERT_EQ(stat(copyPath.c_str(), &copied), 0);
  // The run does not end while its copy still has bytes waiting, so the file is complete by now.
  EXPECT_EQ(uint64_t(copied.st_size), done.output.totalBytes);
  EXPECT_GT(done.output.totalBytes, 3000000u);
  // Head and tail hold 65536 + 196608 = 262144 bytes, far less than the flood, so both must be
  // exactly full.
  EXPECT_EQ(done.output.head.size(), CapturedOutput::headLimit);
  EXPECT_EQ(done.output.tailRing.size(), CapturedOutput::tailLimit);
  EXPECT_EQ(latestOutputLine(done.output), "bake.exe: wrote " + dir / "a.sol");
}

TEST_F(CapturedRunTest, ADestinationThatFailsIsGivenUpWhileTheOutputIsStillKept) {
  // The fixture's file is closed first, since TearDown will close the new descriptor instead.
  // Writes to /dev/full fail with ENOSPC.
  close(copyFd);
  copyFd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(copyFd, 0);
  const CapturedRun done = shell("echo kept; echo kept too");
  EXPECT_EQ(done.copy.target, -1);
  EXPECT_EQ(keptOutputText(done.output), "kept\nkept too\n");
  EXPECT_TRUE(runSucceeded(done));
}

// A FIFO opened for reading and writing by the test itself: it never blocks an open, and no one
// reads it unless the test does.
static int unreadFifo(const std::string& path) {
  // mkfifo refuses a path that exists, so a caller reusing one must unlink it first.
  if (mkfifo(path.c_str(), 0600) != 0) return -1;
  return open(path.c_str(), O_RDWR | O_CLOEXEC);
}

TEST_F(CapturedRunTest, ADestinationThatTakesNothingIsGivenUpAndTheRunGoesOn) {
  const std::string standin = standinPath();
  const std::string map = dir / "a.map";
  writeFile(map, "{\n}\n");
  const int fifo = unreadFifo(dir / "fifo");
  ASSERT_GE(fifo, 0);
  setenv("BAKE_STANDIN_MODE", "flood", 1);
  setenv("BAKE_STANDIN_FLOOD_BYTES", "3000000", 1);  // far more than the FIFO and the copy hold
  CapturedRun flooding;
  flooding.copy.target = fifo;
  // A short stall keeps the test quick. With nothing to wake them, waits of 50 ms give about 300 /
  // 50 = 6 services before the copy is given up, above the 3 asked for below.
  flooding.copy.stallMs = 300;
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(startCapturedRun(flooding, standin, {map, "data"}));
  int services = 0;
  for (; !serviceCapturedRun(flooding); ++services) {
    waitForCapturedRuns({&flooding}, 50);
    // Comes well before the 60 second alarm, so a stuck run fails here by name and does not end
    // the whole test process.
    ASSERT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  }
  unsetenv("BAKE_STANDIN_MODE");
  unsetenv("BAKE_STANDIN_FLOOD_BYTES");
  EXPECT_TRUE(runSucceeded(flooding)) << runEndText(flooding);
  EXPECT_GT(flooding.output.totalBytes, 3000000u);
  EXPECT_EQ(latestOutputLine(flooding.output), "bake.exe: wrote " + dir / "a.sol");
  EXPECT_EQ(flooding.copy.target, -1);
  EXPECT_GT(services, 3);  // the caller got its turns while the copy waited
  // Given up for good: the next run does not wait on it again.
  CapturedRun next;
  // The FIFO is still open and so still the same file. The start itself must turn it down, which
  // is why the target is checked before the first service.
  next.copy.target = fifo;
  ASSERT_TRUE(startCapturedRun(next, "/bin/sh", {"-c", "echo later"}));
  EXPECT_EQ(next.copy.target, -1);
  finishCapturedRun(next);
  EXPECT_EQ(keptOutputText(next.output), "later\n");
  close(fifo);
}

// A destination is given up by its file: a FIFO made once that one is gone, which may well get
// its number, is a new destination.
TEST_F(CapturedRunTest, AFileMadeAfterAGivenUpOneIsNotRefused) {
  const std::string path = dir / "fifo";
  const int stalled = unreadFifo(path);
  ASSERT_GE(stalled, 0);
  OutputCopy first;
  first.target = stalled;
  // With no stall allowed, a flush that finds the FIFO full gives it up. No program is needed: the
  // copy is driven by hand.
  first.stallMs = 0;
  openOutputCopy(first);
  const std::string bytes(1 << 20, 'x');  // more than the FIFO holds
  copyOut(first, bytes.data(), bytes.size());
  flushOutputCopy(first);
  ASSERT_EQ(first.target, -1) << "the FIFO was not given up";
  // The descriptor is closed before the path is unlinked, so the file is really gone and its
  // number free for the next one. Twenty tries make such a reuse likelier to turn up.
  close(stalled);
  for (int made = 0; made < 20; ++made) {
    ASSERT_EQ(unlink(path.c_str()), 0);
    const int fresh = unreadFifo(path);
    ASSERT_GE(fresh, 0);
    OutputCopy next;
    next.target = fresh;
    openOutputCopy(next);
    EXPECT_EQ(next.target, fresh) << "a new FIFO taken for the one given up, at try " << made;
    // The copy lets go of the descriptor before it is closed.
    closeOutputCopy(next);
    close(fresh);
  }
}

TEST_F(CapturedRunTest, ASlowReaderGetsEveryByteInOrder) {
  const std::string standin = standinPath();
  const std::string map = dir / "a.map";
  writeFile(map, "{\n}\n");
  const int fifo = unreadFifo(dir / "fifo");
  ASSERT_GE(fifo, 0);
  // Opening for reading does not block, because the descriptor above already counts as a writer.
  const int reader = open((dir / "fifo").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::string received;
  std::thread slow([&] {
    char buffer[16384];
    // At 16384 bytes a read at most, 2000000 bytes take at least 123 reads and so over 60 ms of
    // sleep, slower than the program needs to write them.
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) {
      received.append(buffer, size_t(got));
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  setenv("BAKE_STANDIN_MODE", "flood", 1);
  setenv("BAKE_STANDIN_FLOOD_BYTES", "2000000", 1);
  CapturedRun flooding;
  flooding.copy.target = fifo;
  ASSERT_TRUE(startCapturedRun(flooding, standin, {map, "data"}));
  finishCapturedRun(flooding);
  unsetenv("BAKE_STANDIN_MODE");
  unsetenv("BAKE_STANDIN_FLOOD_BYTES");
  // The test's own descriptor is the last writer, so without this close the reader would never see
  // end of file and the join would hang. Bytes still in the FIFO stay readable. After the join,
  // received can be read without a lock.
  close(fifo);  // the reader's end of file
  slow.join();
  close(reader);
  EXPECT_TRUE(runSucceeded(flooding)) << runEndText(flooding);
  EXPECT_EQ(received.size(), flooding.output.totalBytes);
  // The kept text has a line in place of its middle, so the beginning and the last 16 bytes are
  // compared, and the size stands for the rest.
  EXPECT_EQ(received.substr(0, CapturedOutput::headLimit), flooding.output.head);
  EXPECT_EQ(received.substr(received.size() - 16),
            keptOutputText(flooding.output).substr(keptOutputText(flooding.output).size() - 16));
}
