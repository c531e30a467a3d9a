#include "platform/process/captured_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/path_helpers.h"
#include "platform/process/child_groups.h"

static constexpr size_t readSize = 64 * 1024;
static constexpr int readsPerService = 16;  // then the caller gets to refresh its screen
static constexpr int pipeBytes = 1 << 20;   // fewer switches between a flooding program and us
static constexpr size_t drainAfterExit = 4u << 20;  // a leftover child may keep writing
static constexpr int exitCheckMs = 50;              // without an exit descriptor

static void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

static bool endRun(CapturedRun& run, RunEnd end, int code) {
  run.end = end;
  run.code = code;
  run.duration = std::chrono::steady_clock::now() - run.started;
  closeFd(run.outputFd);
  closeFd(run.exitFd);
  closeOutputCopy(run.copy);
  return false;
}

bool startCapturedRun(CapturedRun& run, const std::string& program,
                      const std::vector<std::string>& arguments, int keptFd) {
  run.startedAt = std::time(nullptr);
  run.started = std::chrono::steady_clock::now();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) {
    if (argument.find('\0') != std::string::npos) return endRun(run, RunEnd::NotStarted, EINVAL);
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  if (!usablePath(program)) return endRun(run, RunEnd::NotStarted, ENOENT);
  // The child's standard streams take 0 to 2: a descriptor there would not stay what it was.
  if (keptFd >= 0 && keptFd <= 2) return endRun(run, RunEnd::NotStarted, EBADF);
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return endRun(run, RunEnd::NotStarted, errno);
  fcntl(pipeEnds[0], F_SETPIPE_SZ, pipeBytes);  // a smaller pipe only costs speed
  run.pid = spawnInOwnGroup(program.c_str(), argv.data(), {pipeEnds[1], true, keptFd});
  const int failure = errno;
  close(pipeEnds[1]);  // from now on only the program holds the write end
  run.outputFd = pipeEnds[0];
  if (run.pid < 0) return endRun(run, RunEnd::NotStarted, failure);
  fcntl(run.outputFd, F_SETFL, fcntl(run.outputFd, F_GETFL) | O_NONBLOCK);
  openOutputCopy(run.copy);
#ifdef SYS_pidfd_open
  run.exitFd = int(syscall(SYS_pidfd_open, run.pid, 0));
  if (run.exitFd >= 0) fcntl(run.exitFd, F_SETFD, FD_CLOEXEC);
#endif
  return true;
}

void refuseCapturedRun(CapturedRun& run, int failure) {
  run.startedAt = std::time(nullptr);
  run.started = std::chrono::steady_clock::now();
  endRun(run, RunEnd::NotStarted, failure);
}

// Reads until the pipe is empty or the budget is spent, or, while the program runs, until its
// copy has as much waiting as it holds; false at end of file or on an error.
static bool drain(CapturedRun& run, size_t budget) {
  char buffer[readSize];
  for (size_t taken = 0; taken < budget;) {
    if (run.reaped == RunEnd::Running && copyFull(run.copy)) return true;
    const ssize_t got = read(run.outputFd, buffer, sizeof buffer);
    if (got > 0) {
      appendOutput(run.output, buffer, size_t(got));
      copyOut(run.copy, buffer, size_t(got));
      taken += size_t(got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return got < 0 && errno == EAGAIN;
    }
  }
  return true;
}

// The exit of the program itself, noted without reaping it, so its group id stays its own
// until the run is done with it.
static bool exited(const CapturedRun& run, siginfo_t& info) {
  info = {};
  return waitid(P_PID, id_t(run.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == run.pid;
}

// Notes how the program ended, once it has: what it wrote just before is taken, and what it
// left in its group is ended.
static void noteExit(CapturedRun& run) {
  siginfo_t info;
  if (!exited(run, info)) return;
  run.reaped = RunEnd::Exited;  // for drain: the kept output is taken whole from here on
  if (run.outputFd >= 0) drain(run, drainAfterExit);
  waitForChildGroup(run.pid);  // at once: it has exited; ends what it left in its group
  closeFd(run.outputFd);
  closeFd(run.exitFd);
  run.duration = std::chrono::steady_clock::now() - run.started;
  const bool signalled = info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED;
  run.reaped = run.stopping ? RunEnd::Stopped : signalled ? RunEnd::Signalled : RunEnd::Exited;
  run.code = run.stopping ? 0 : info.si_status;
}

bool serviceCapturedRun(CapturedRun& run) {
  if (run.end != RunEnd::Running) return true;
  flushOutputCopy(run.copy);
  if (run.reaped == RunEnd::Running) {
    if (run.outputFd >= 0 && !drain(run, readsPerService * readSize)) closeFd(run.outputFd);
    // Signals go straight to the group: only this thread reaps it, so its id is still its own.
    if (run.stopping && !run.killSent &&
        std::chrono::steady_clock::now() - run.stopAsked >=
            std::chrono::milliseconds(stopGraceMs)) {
      kill(-run.pid, SIGKILL);
      run.killSent = true;
    }
    noteExit(run);
    if (run.reaped == RunEnd::Running) return false;
  }
  if (copyWaiting(run.copy) && !run.stopping) return false;
  const std::chrono::steady_clock::duration duration = run.duration;
  endRun(run, run.reaped, run.code);
  run.duration = duration;  // the program's own time, not that of its copy
  return true;
}

void waitForCapturedRuns(const std::vector<CapturedRun*>& runs, int timeoutMs) {
  std::vector<pollfd> watched;
  bool exitUnwatched = false;
  for (const CapturedRun* run : runs) {
    if (run->end != RunEnd::Running) return;  // an ended run is there to be collected
    if (run->outputFd >= 0 && !copyFull(run->copy)) watched.push_back({run->outputFd, POLLIN, 0});
    if (copyWaiting(run->copy)) watched.push_back({run->copy.fd, POLLOUT, 0});
    if (run->exitFd >= 0) watched.push_back({run->exitFd, POLLIN, 0});
    if (run->reaped == RunEnd::Running && (run->exitFd < 0 || run->stopping)) exitUnwatched = true;
  }
  if (exitUnwatched && timeoutMs > exitCheckMs) timeoutMs = exitCheckMs;
  while (poll(watched.data(), watched.size(), timeoutMs) < 0 && errno == EINTR) {
  }
}

void stopCapturedRun(CapturedRun& run) {
  if (run.end != RunEnd::Running || run.stopping) return;
  run.stopping = true;
  run.stopAsked = std::chrono::steady_clock::now();
  kill(-run.pid, SIGTERM);
}

void finishCapturedRun(CapturedRun& run) {
  while (!serviceCapturedRun(run)) waitForCapturedRuns({&run}, 1000);
}

bool runSucceeded(const CapturedRun& run) {
  return run.end == RunEnd::Exited && run.code == 0;
}

std::string runEndText(const CapturedRun& run) {
  switch (run.end) {
    case RunEnd::Exited:
      return "exit status " + std::to_string(run.code);
    case RunEnd::Signalled:
      return "killed by signal " + std::to_string(run.code);
    case RunEnd::NotStarted:
      return run.code == 0 ? "could not be started"
                           : std::string("could not be started: ") + std::strerror(run.code);
    case RunEnd::Stopped:
      return "stopped";
    case RunEnd::Running:
      break;
  }
  return "running";
}
