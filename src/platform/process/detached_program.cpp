#include "platform/process/detached_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/process/leftover_processes.h"

extern char** environ;

static constexpr int reportFd = 3;  // in the keeper: the only descriptor it keeps past 2

// Waits for the keeper's end, so that it never lingers as a zombie; nothing else waits for it.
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

// Where the program may be, in the order a shell looks: the name itself when it holds a "/",
// otherwise each directory of PATH (an empty one is the working directory).
static std::vector<std::string> candidates(const std::string& name) {
  if (name.find('/') != std::string::npos) return {name};
  const char* variable = getenv("PATH");
  const std::string path = variable != nullptr ? variable : "/bin:/usr/bin";
  std::vector<std::string> found;
  for (size_t pos = 0; pos <= path.size();) {
    const size_t colon = std::min(path.find(':', pos), path.size());
    const std::string dir = path.substr(pos, colon - pos);
    found.push_back((dir.empty() ? "." : dir) + "/" + name);
    pos = colon + 1;
  }
  return found;
}

// What a program and the keeper hold: the descriptors made ready before the fork.
struct Launch {
  std::vector<char*> paths;
  std::vector<char*> argv;
  int report = -1;    // the write end of the pipe that tells the exec's failure
  int openLimit = 0;  // for closing descriptors where close_range is missing
};

// The game's side, after the keeper's fork: system calls only. The exec's errno goes on report.
[[noreturn]] static void execProgram(const Launch& launch) {
  for (int signal : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  int failure = ENOENT;
  bool denied = false;
  for (char* path : launch.paths) {
    if (path == nullptr) break;
    execve(path, launch.argv.data(), environ);
    if (errno == EACCES) denied = true;
    if (errno != ENOENT && errno != ENOTDIR && errno != EACCES) {
      failure = errno;
      break;
    }
  }
  if (denied && failure == ENOENT) failure = EACCES;
  [[maybe_unused]] const ssize_t told = write(reportFd, &failure, sizeof failure);
  _exit(127);
}

// Standard input from /dev/null, output and error on bakeUI's output, and nothing else of
// bakeUI's but the report pipe, moved to reportFd: the keeper never execs, so even descriptors
// closed on exec would stay open in it for as long as the game runs.
static bool setUpDescriptors(const Launch& launch) {
  if (launch.report != reportFd && dup3(launch.report, reportFd, O_CLOEXEC) < 0) return false;
  const int input = open("/dev/null", O_RDONLY);
  if (input < 0 || dup2(input, 0) < 0 || dup2(1, 2) < 0) return false;
  if (input > reportFd) close(input);
  if (syscall(SYS_close_range, reportFd + 1, ~0U, 0) != 0) {
    for (int fd = reportFd + 1; fd < launch.openLimit; ++fd) close(fd);
  }
  return true;
}

// The keeper, in a fresh child of bakeUI: a session of its own, and the reaper of whatever the
// game leaves, so that none of it ever comes back to bakeUI to be swept with a compile's
// leftovers. It ends once the game and all it started have ended.
[[noreturn]] static void keepProgram(const Launch& launch) {
  prctl(PR_SET_NAME, "bakeUI keeper");  // told apart from bakeUI itself in a process list
  int failure = 0;
  if (setsid() < 0 || prctl(PR_SET_CHILD_SUBREAPER, 1) != 0 || !setUpDescriptors(launch)) {
    failure = errno;
  }
  const pid_t game = failure == 0 ? fork() : -1;
  if (game == 0) execProgram(launch);
  if (game < 0) {
    if (failure == 0) failure = errno;
    [[maybe_unused]] const ssize_t told = write(reportFd, &failure, sizeof failure);
    _exit(127);
  }
  close(reportFd);
  while (waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  _exit(0);
}

// The errno the launch failed with, 0 once the game's exec went through.
static int awaitLaunch(int report, pid_t keeper) {
  int failure = 0;
  ssize_t got;
  while ((got = read(report, &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (got == 0) return 0;  // closed without a word: the exec went through
  while (waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
  }
  return got == sizeof failure && failure != 0 ? failure : EIO;
}

static int openLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 65536;
  return int(std::min<rlim_t>(limit.rlim_cur, 1 << 20));
}

int startDetachedProgram(const std::vector<std::string>& words) {
  if (words.empty() || words[0].empty()) return ENOENT;
  Launch launch;
  for (const std::string& word : words) {
    if (word.find('\0') != std::string::npos) return EINVAL;  // it would arrive cut short
    launch.argv.push_back(const_cast<char*>(word.c_str()));
  }
  launch.argv.push_back(nullptr);
  const std::vector<std::string> paths = candidates(words[0]);
  for (const std::string& path : paths) launch.paths.push_back(const_cast<char*>(path.c_str()));
  launch.paths.push_back(nullptr);
  launch.openLimit = openLimit();
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  launch.report = report[1];
  const pid_t keeper = fork();
  if (keeper == 0) keepProgram(launch);
  const int forkFailure = errno;
  close(report[1]);
  const int failure = keeper < 0 ? forkFailure : awaitLaunch(report[0], keeper);
  close(report[0]);
  if (failure != 0) return failure;
  spareSession(keeper);  // its session is the game's: never swept with a compile's leftovers
  reapWhenEnded(keeper);
  return 0;
}
