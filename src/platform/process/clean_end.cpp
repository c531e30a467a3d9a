// The ending takes the lock around the noted files for good, so a file is either created and
// noted before the end removes it, or never created.
#include "platform/process/clean_end.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/process/child_groups.h"

namespace {
std::mutex notedLock;
std::vector<std::string> noted;  // guarded by notedLock
constexpr int childGraceMs = 2000;
std::atomic<int> notedSignal{0};
bool noting = false;  // written before the signal thread starts, read-only after
}  // namespace

static sigset_t endingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}

// The first signal noted; false when it is not to be noted.
static bool noteSignal(int received) {
  int none = 0;
  return noting && notedSignal.compare_exchange_strong(none, received);
}

void installSignalHandling(OnEndingSignal on) {
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
  noting = on == OnEndingSignal::Note;
  const sigset_t signals = endingSignals();
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  try {
    std::thread([signals] {
      for (;;) {
        int received = 0;
        if (sigwait(&signals, &received) != 0 || noteSignal(received)) continue;
        endCleanly(noting ? 128 + received : 0);
      }
    }).detach();
  } catch (const std::system_error& error) {
    // Blocked and never taken, the ending signals would leave bakeUI unstoppable but by kill -9.
    endForWantOfThread("take the ending signals", error);
  }
}

int notedEndingSignal() {
  return notedSignal.load();
}

bool createNoted(const std::string& path, const std::function<bool()>& create) {
  std::lock_guard<std::mutex> lock(notedLock);
  if (!create()) return false;
  noted.push_back(path);
  return true;
}

bool finishNoted(const std::string& path, const std::function<bool()>& finish) {
  std::lock_guard<std::mutex> lock(notedLock);
  const bool finished = finish();
  const auto found = std::find(noted.begin(), noted.end(), path);
  if (found != noted.end()) noted.erase(found);
  return finished;
}

void endCleanly(int status) {
  endAllChildGroups(childGraceMs);
  notedLock.lock();  // held until the exit: nothing is created or renamed any more
  for (const std::string& path : noted) unlink(path.c_str());
  _exit(status);
}

void endForWantOfThread(const std::string& what, const std::system_error& error) {
  const std::string line =
      "bakeUI: cannot start a thread to " + what + ": " + error.code().message() + "\n";
  if (write(2, line.data(), line.size()) < 0) {
    // Nowhere left to say it; the exit status still does.
  }
  endCleanly(1);
}
