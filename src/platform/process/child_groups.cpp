// The registry's lock is held across each start, each final reap and each signal sent, so a
// group id is never signalled after its last process was reaped and its id could be reused.
#include "platform/process/child_groups.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process/leftover_processes.h"

extern char** environ;

namespace {
std::mutex registryLock;
std::vector<pid_t> running;  // guarded by registryLock
bool refusing = false;       // guarded by registryLock
constexpr int pollMs = 10;
}  // namespace

static bool isRunning(pid_t group) {
  return std::find(running.begin(), running.end(), group) != running.end();
}

// Sets up the child's descriptors; 0, or the errno of what failed.
static int setUpStreams(const ChildStreams& streams) {
  if (streams.output >= 0 && (dup2(streams.output, 1) < 0 || dup2(streams.output, 2) < 0)) {
    return errno;
  }
  if (streams.nullInput) {
    const int input = open("/dev/null", O_RDONLY);
    if (input < 0 || dup2(input, 0) < 0) return errno;
    if (input != 0) close(input);
  }
  if (streams.kept >= 0 && fcntl(streams.kept, F_SETFD, 0) != 0) return errno;
  return 0;
}

// The child's side, between vfork and exec: system calls only, and no memory of bakeUI's
// written but this frame's (and errno). Any failure is told on report as an errno.
[[noreturn]] static void execInOwnGroup(const char* path, char* const argv[],
                                        const ChildStreams& streams, pid_t parent, int report) {
  // bakeUI ignores some signals and its threads block others; the program starts clean.
  for (int signal : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
  int failure = 0;
  if (setpgid(0, 0) != 0 || prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) failure = errno;
  if (failure == 0 && getppid() != parent) failure = ESRCH;  // bakeUI died before it was set
  if (failure == 0) failure = setUpStreams(streams);
  if (failure == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(path, argv, environ);
    failure = errno;
  }
  [[maybe_unused]] const ssize_t told = write(report, &failure, sizeof failure);
  _exit(127);
}

// Starts the program and execs it; -1 unless the program itself runs. Called with the
// registry's lock held. The child borrows bakeUI's memory until its exec (vfork, as posix_spawn
// does), where a fork would first copy the page tables of the whole address space: 3.4 ms a
// compile at 35 MB, against 0.9. Every signal stays blocked meanwhile, so that no handler can
// run in the borrowed memory; the child clears the mask just before its exec.
static pid_t startInOwnGroup(const char* path, char* const argv[], const ChildStreams& streams) {
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return -1;
  const pid_t parent = getpid();
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t pid = vfork();
  if (pid == 0) execInOwnGroup(path, argv, streams, parent, report[1]);
  const int vforkFailure = errno;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  close(report[1]);
  int failure = 0;
  ssize_t got;
  while ((got = read(report[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (pid > 0 && got != 0) {  // the exec failed: a closed pipe without a word means it ran
    waitpid(pid, nullptr, 0);
    errno = got == sizeof failure && failure != 0 ? failure : EIO;
    return -1;
  }
  if (pid < 0) errno = vforkFailure;
  return pid;
}

pid_t spawnInOwnGroup(const char* path, char* const argv[], const ChildStreams& streams) {
  static const bool reaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;  // leftovers come to us
  (void)reaper;
  std::lock_guard<std::mutex> lock(registryLock);
  if (refusing) {
    errno = ECANCELED;  // bakeUI is ending
    return -1;
  }
  const pid_t pid = startInOwnGroup(path, argv, streams);
  if (pid > 0) running.push_back(pid);
  return pid;
}

static int statusOf(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return info.si_status;
  if (info.si_code == CLD_KILLED || info.si_code == CLD_DUMPED) return 128 + info.si_status;
  return -1;
}

int waitForChildGroup(pid_t group) {
  // Waited for without reaping, so that the group id stays taken until its leftovers are ended.
  siginfo_t info = {};
  int waited;
  while ((waited = waitid(P_PID, id_t(group), &info, WEXITED | WNOWAIT)) != 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> lock(registryLock);
  if (waited == 0) {
    kill(-group, SIGKILL);  // a child left holding the program's output would hold the compile
    waitpid(group, nullptr, 0);
  }
  running.erase(std::remove(running.begin(), running.end(), group), running.end());
  // Only once none runs: until then a leftover may be one a running program still needs.
  if (running.empty()) endLeftoverProcesses(running);
  return waited == 0 ? statusOf(info) : -1;
}

static void signalRunning(const std::vector<pid_t>& groups, int signal) {
  std::lock_guard<std::mutex> lock(registryLock);
  for (pid_t group : groups) {
    if (isRunning(group)) kill(-group, signal);
  }
}

static bool allEnded(const std::vector<pid_t>& groups) {
  std::lock_guard<std::mutex> lock(registryLock);
  for (pid_t group : groups) {
    siginfo_t info = {};
    if (!isRunning(group)) continue;
    if (waitid(P_PID, id_t(group), &info, WEXITED | WNOHANG | WNOWAIT) != 0) continue;
    if (info.si_pid != group) return false;
  }
  return true;
}

static void awaitEnd(const std::vector<pid_t>& groups, int graceMs) {
  for (int waited = 0; waited < graceMs && !allEnded(groups); waited += pollMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
}

static void stopGroups(const std::vector<pid_t>& groups, int graceMs) {
  signalRunning(groups, SIGTERM);
  awaitEnd(groups, graceMs);
  signalRunning(groups, SIGKILL);
  awaitEnd(groups, graceMs);  // a killed process still takes a moment to go
}

void stopChildGroup(pid_t group, int graceMs) {
  stopGroups({group}, graceMs);
}

void endAllChildGroups(int graceMs) {
  std::vector<pid_t> groups;
  {
    std::lock_guard<std::mutex> lock(registryLock);
    refusing = true;
    groups = running;
  }
  stopGroups(groups, graceMs);
  std::lock_guard<std::mutex> lock(registryLock);
  endLeftoverProcesses(running);  // ending: nothing may outlive bakeUI, the groups' first excepted
}

size_t runningChildGroups() {
  std::lock_guard<std::mutex> lock(registryLock);
  return running.size();
}
