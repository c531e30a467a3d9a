// Test helpers around the stand-in compiler: where it is built, and the processes it noted in
// its pid file (BAKE_STANDIN_PID_FILE).
#pragma once
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

// Named by STANDIN, or built into standin/ beside the test binary.
inline std::string standinPath() {
  if (const char* path = getenv("STANDIN")) return path;
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  const std::string exe(self, size_t(length));
  return exe.substr(0, exe.find_last_of('/')) + "/standin/bake.exe";
}

inline std::vector<pid_t> notedPids(const std::string& pidFile) {
  std::vector<pid_t> pids;
  std::ifstream in(pidFile);
  for (long pid; in >> pid;) pids.push_back(pid_t(pid));
  return pids;
}

// Gone, or a zombie no one has reaped yet: it runs no more.
inline bool processEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const size_t nameEnd = line.rfind(')');
  return nameEnd != std::string::npos && line.size() > nameEnd + 2 && line[nameEnd + 2] == 'Z';
}

// A process that some other process is asked to end takes a moment to go; a minute at most.
inline bool endsSoon(pid_t pid) {
  for (int i = 0; i < 6000 && !processEnded(pid); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return processEnded(pid);
}

// Waits until the stand-in has noted count pids; a minute at most.
inline std::vector<pid_t> awaitPids(const std::string& pidFile, size_t count) {
  std::vector<pid_t> pids;
  for (int i = 0; i < 6000 && (pids = notedPids(pidFile)).size() < count; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pids;
}
