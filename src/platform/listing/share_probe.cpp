#include "platform/listing/share_probe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/screen/keyboard.h"

struct ShareLookState {
  std::mutex lock;
  std::condition_variable answered;
  bool looking = false;
  bool waitedFor = true;  // false: its caller went on without it, and wants to hear of it
};

// Asks the server itself: attributes from the kernel's cache would answer for a share that hangs.
static void lookAt(const std::string& directory) {
  struct statx info;
  statx(AT_FDCWD, directory.c_str(), AT_STATX_FORCE_SYNC, STATX_INO | STATX_MTIME, &info);
}

static void lookAndTell(const std::shared_ptr<ShareLookState>& state, const std::string& path) {
  lookAt(path);
  bool late;
  {
    std::lock_guard<std::mutex> hold(state->lock);
    state->looking = false;
    late = !state->waitedFor;
  }
  state->answered.notify_all();
  if (late) wakeKeyWait();  // the page follows the share again
}

bool shareAnswers(ShareProbe& probe, const std::string& directory,
                  std::chrono::milliseconds patience) {
  if (!probe.state) probe.state = std::make_shared<ShareLookState>();
  const std::shared_ptr<ShareLookState> state = probe.state;
  std::unique_lock<std::mutex> hold(state->lock);
  if (state->looking) return false;
  state->looking = true;
  state->waitedFor = true;
  hold.unlock();
  try {
    std::thread(lookAndTell, state, directory).detach();
  } catch (const std::system_error&) {
    lookAndTell(state, directory);
    return true;
  }
  hold.lock();
  if (state->answered.wait_for(hold, patience, [&] { return !state->looking; })) return true;
  state->waitedFor = false;
  return false;
}
