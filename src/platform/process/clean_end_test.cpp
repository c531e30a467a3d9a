#include "platform/process/clean_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/process/child_groups.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/standin.h"
#include "testing/test_files.h"

// O_EXCL makes this fail when the path already exists, so success means the file is new.
static bool createFile(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  return fd >= 0 && close(fd) == 0;
}

// Each scenario installs the handling in a child process, which the ending then ends.
TEST(CleanEnd, AnEndingSignalEndsTheCompilerFirstRemovesHalfMadeFilesAndExitsWithZero) {
  const std::string standin = standinPath();
  ASSERT_EQ(access(standin.c_str(), X_OK), 0) << "stand-in compiler missing: " << standin;
  const struct {
    int signal;
    const char* compiler;  // "stubborn" outlives SIGTERM and needs SIGKILL
  } cases[] = {{SIGTERM, "stubborn"}, {SIGINT, "hang"}, {SIGHUP, "hang"}};
  for (const auto& ending : cases) {
    SCOPED_TRACE(ending.signal);
    ScratchDir dir;
    const std::string pidFile = dir / "pids", map = dir / "a.map";
    const std::string halfMade = dir / ".a.map.tmp", finished = dir / "done";
    writeFile(map, "{}\n");
    setenv("BAKE_STANDIN_PID_FILE", pidFile.c_str(), 1);
    setenv("BAKE_STANDIN_MODE", ending.compiler, 1);
    const int status = childStatus([&] {
      installSignalHandling();
      std::vector<char*> argv = {const_cast<char*>(standin.c_str()), const_cast<char*>(map.c_str()),
                                 const_cast<char*>("data"), nullptr};
      const pid_t group = spawnInOwnGroup(standin.c_str(), argv.data());
      if (group < 0 || awaitPids(pidFile, 1).size() != 1) return 3;
      if (!createNoted(halfMade, [&] { return createFile(halfMade); })) return 4;
      if (!createNoted(dir / ".b", [&] { return createFile(dir / ".b"); })) return 4;
      // The rename runs under the lock and .b leaves the noted list, so the ending has only
      // halfMade left to unlink.
      finishNoted(dir / ".b", [&] { return rename((dir / ".b").c_str(), finished.c_str()) == 0; });
      // The signal is blocked in this thread, so the thread in sigwait takes it and runs the
      // ending while this one goes on.
      kill(getpid(), ending.signal);
      waitForChildGroup(group);
      sleep(60);  // the ending exits meanwhile
      return 5;
    });
    // Cleared before the status is asserted: a failed ASSERT returns at once and would leave them
    // set for later tests.
    unsetenv("BAKE_STANDIN_MODE");
    unsetenv("BAKE_STANDIN_PID_FILE");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<pid_t> compiler = notedPids(pidFile);
    ASSERT_EQ(compiler.size(), 1u);
    EXPECT_TRUE(processEnded(compiler[0]));  // ended before bakeUI's exit, not after
    EXPECT_NE(access(halfMade.c_str(), F_OK), 0);
    EXPECT_EQ(access(finished.c_str(), F_OK), 0);
  }
}

TEST(CleanEnd, AWriteToAClosedPipeOrPastTheSizeLimitFailsAsAnError) {
  ScratchDir dir;
  const std::string report = reportFromChild([&] {
    installSignalHandling();
    std::string errors;
    int channel[2];
    if (pipe(channel) != 0) return std::string("no pipe");
    close(channel[0]);
    if (write(channel[1], "x", 1) < 0) errors += errno == EPIPE ? "EPIPE " : "other ";
    const struct rlimit small = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &small);
    const int fd = open((dir / "big").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string block(1000, 'x');
    // The first write fills the file to exactly the limit of 1000 bytes, so the next byte has no
    // room at all and fails; a write that only crossed the limit would come back short instead.
    if (write(fd, block.data(), block.size()) == 1000 && write(fd, "x", 1) < 0) {
      errors += errno == EFBIG ? "EFBIG" : "other";
    }
    return errors;
  });
  EXPECT_EQ(report, "EPIPE EFBIG");
}

// A run that ends itself: the first signal only noted, the compiler left running;
// a second one ends bakeUI at once with 128 + its number.
TEST(CleanEnd, WhenNotedTheFirstSignalIsToldAndTheSecondEndsWithItsStatus) {
  const std::string standin = standinPath();
  ASSERT_EQ(access(standin.c_str(), X_OK), 0) << "stand-in compiler missing: " << standin;
  ScratchDir dir;
  const std::string pidFile = dir / "pids", map = dir / "a.map";
  writeFile(map, "{}\n");
  setenv("BAKE_STANDIN_PID_FILE", pidFile.c_str(), 1);
  setenv("BAKE_STANDIN_MODE", "hang", 1);
  const int status = childStatus([&] {
    installSignalHandling(OnEndingSignal::Note);
    if (notedEndingSignal() != 0) return 3;
    std::vector<char*> argv = {const_cast<char*>(standin.c_str()), const_cast<char*>(map.c_str()),
                               const_cast<char*>("data"), nullptr};
    const pid_t group = spawnInOwnGroup(standin.c_str(), argv.data());
    if (group < 0 || awaitPids(pidFile, 1).size() != 1) return 4;
    kill(getpid(), SIGTERM);
    // The signal is noted by another thread, so look again every 10 ms, for about 10 s at most.
    for (int looks = 0; looks < 1000 && notedEndingSignal() == 0; ++looks) usleep(10'000);
    if (notedEndingSignal() != SIGTERM) return 5;
    if (runningChildGroups() != 1) return 6;  // noted only: the compile is the run's to end
    // notedSignal already holds SIGTERM, so the exchange from 0 fails and the thread goes on to
    // endCleanly(128 + 2), status 130. Nobody waits for the group here; the ending sees the
    // compiler's death through allEnded, which doesn't reap it.
    kill(getpid(), SIGINT);
    sleep(60);  // the ending exits meanwhile
    return 7;
  });
  unsetenv("BAKE_STANDIN_MODE");
  unsetenv("BAKE_STANDIN_PID_FILE");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  const std::vector<pid_t> compiler = notedPids(pidFile);
  ASSERT_EQ(compiler.size(), 1u);
  EXPECT_TRUE(processEnded(compiler[0]));
}
