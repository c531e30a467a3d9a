// The registry's lock is held across each start, each final reap and each signal sent, so a
// group id is never signalled after its last process was reaped and its id could be reused.
#include "platform/child_groups.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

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

pid_t spawnInOwnGroup(const char* path, const posix_spawn_file_actions_t* actions,
                      char* const argv[]) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return -1;
  // The calling thread may block signals (window libraries do) and bakeUI ignores some; the
  // program starts clean.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  {
    std::lock_guard<std::mutex> lock(registryLock);
    if (refusing || posix_spawn(&pid, path, actions, &attributes, argv, environ) != 0) {
      pid = -1;
    } else {
      running.push_back(pid);
    }
  }
  posix_spawnattr_destroy(&attributes);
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
}

size_t runningChildGroups() {
  std::lock_guard<std::mutex> lock(registryLock);
  return running.size();
}
