#include "platform/process/detached_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "platform/process/leftover_processes.h"

extern char** environ;

// Waits for the program's end, so that it never lingers as a zombie; nothing else waits for it.
static void reapWhenEnded(pid_t pid) {
  try {
    std::thread([pid] {
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: it stays a zombie until bakeUI ends, which then hands it to init.
  }
}

// Clean signals and a session of its own: no terminal's hangup or Ctrl+C that reaches bakeUI
// reaches the program.
static bool setUpAttributes(posix_spawnattr_t& attributes) {
  if (posix_spawnattr_init(&attributes) != 0) return false;
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) sigaddset(&defaults, signal);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  return true;
}

int startDetachedProgram(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty()) return ENOENT;
  std::vector<char*> argv;
  for (const std::string& word : words) {
    if (word.find('\0') != std::string::npos) return EINVAL;  // it would arrive cut short
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawnattr_t attributes;
  if (!setUpAttributes(attributes)) return ENOMEM;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    return ENOMEM;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (failed != 0) return failed;
  spareSession(pid);  // never swept up with what a compile left behind
  reapWhenEnded(pid);
  return 0;
}
