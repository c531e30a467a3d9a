#include "platform/process/leftover_processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

static constexpr int maxRounds = 1000;  // each round ends what the one before left

static std::mutex sparedLock;
static std::vector<pid_t> sparedSessions;

void spareSession(pid_t session) {
  std::lock_guard<std::mutex> lock(sparedLock);
  sparedSessions.push_back(session);
}

static bool sessionSpared(pid_t session) {
  std::lock_guard<std::mutex> lock(sparedLock);
  return std::find(sparedSessions.begin(), sparedSessions.end(), session) != sparedSessions.end();
}

// The parent, process group and session of pid, from its stat line; false once it is gone.
static bool parentGroupAndSession(pid_t pid, pid_t& parent, pid_t& group, pid_t& session) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t nameEnd = line.rfind(')');  // the name may hold anything, even ") "
  if (nameEnd == std::string::npos) return false;
  std::istringstream fields(line.substr(nameEnd + 1));
  char state = 0;
  long ppid = 0, pgrp = 0, sid = 0;
  if (!(fields >> state >> ppid >> pgrp >> sid)) return false;
  parent = pid_t(ppid);
  group = pid_t(pgrp);
  session = pid_t(sid);
  return true;
}

static void addNumbers(std::vector<pid_t>& pids, const std::string& path) {
  std::ifstream file(path);
  for (long pid; file >> pid;) pids.push_back(pid_t(pid));
}

// Every child of this process: from each thread's list of children, or, where the kernel keeps
// none, from every process there is.
static std::vector<pid_t> children() {
  std::vector<pid_t> pids;
  bool listed = false;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* task = readdir(tasks)) {
      if (task->d_name[0] == '.') continue;
      const std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
      listed = listed || access(path.c_str(), R_OK) == 0;
      addNumbers(pids, path);
    }
    closedir(tasks);
  }
  if (listed) return pids;
  if (DIR* all = opendir("/proc")) {
    while (const dirent* entry = readdir(all)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (pid > 0 && *end == '\0') pids.push_back(pid_t(pid));
    }
    closedir(all);
  }
  return pids;
}

// Ends one round of leftovers; false when there were none.
static bool endOneRound(const std::vector<pid_t>& spared) {
  const pid_t self = getpid();
  const pid_t ownGroup = getpgrp();
  bool ended = false;
  for (pid_t pid : children()) {
    pid_t parent = 0, group = 0, session = 0;
    if (std::find(spared.begin(), spared.end(), pid) != spared.end()) continue;
    if (!parentGroupAndSession(pid, parent, group, session) || parent != self) continue;
    if (group == ownGroup) continue;
    if (sessionSpared(session)) {
      // Its leader has a reaper of its own; what it left behind comes back here to be reaped.
      if (pid != session) waitpid(pid, nullptr, WNOHANG);
      continue;
    }
    // Our own child, not reaped yet: its pid cannot have been reused.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ended = true;
  }
  return ended;
}

void endLeftoverProcesses(const std::vector<pid_t>& spared) {
  for (int round = 0; round < maxRounds && endOneRound(spared); ++round) {
  }
}
