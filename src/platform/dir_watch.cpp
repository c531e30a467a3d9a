#include "platform/dir_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/keyboard.h"

// What changes a listing: entries made, removed or renamed; and the directory itself going away.
static constexpr uint32_t entryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// What a drawn row shows: entries rewritten or changed in mode or times. Asking for these makes
// the kernel mark every entry of the directory it holds in memory (0.1 s at a million), so the
// waker asks while the listing is being read.
static constexpr uint32_t contentEvents = IN_ATTRIB | IN_CLOSE_WRITE | IN_MASK_ADD | IN_ONLYDIR;
static constexpr uint32_t lostEvents =
    IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;

static std::string pathOf(const std::string& directory) {
  return directory.empty() ? "." : directory;
}

static bool sameDirectory(const DirWatch& watch, const std::string& directory) {
  struct stat info;
  return stat(pathOf(directory).c_str(), &info) == 0 && info.st_dev == watch.device &&
         info.st_ino == watch.inode;
}

// Waits for events, wakes the key wait, and then for the logic to read them before it looks
// again: a change the logic has not read yet never wakes it twice.
static void runWaker(DirWatch* watch) {
  // The same directory gives the same watch; another one (the path changed meanwhile) a new one.
  const bool same = inotify_add_watch(watch->fd, watch->path.c_str(), contentEvents) == watch->wd;
  {
    std::lock_guard<std::mutex> hold(watch->lock);
    watch->contentsWatched = true;
    watch->contentsLost = !same;
  }
  watch->drained.notify_all();
  for (;;) {
    uint64_t seen;
    {
      std::lock_guard<std::mutex> hold(watch->lock);
      if (watch->stopping) return;
      seen = watch->drains;
    }
    pollfd fds[2] = {{watch->fd, POLLIN, 0}, {watch->stopFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    wakeKeyWait();
    std::unique_lock<std::mutex> hold(watch->lock);
    watch->drained.wait(hold, [&] { return watch->stopping || watch->drains != seen; });
  }
}

bool startWatch(DirWatch& watch, const std::string& directory) {
  stopWatch(watch);
  const std::string path = pathOf(directory);
  if (path.find('\0') != std::string::npos) return false;
  watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.fd < 0) return false;
  struct stat info;
  // The watch first, the identity after: a directory swapped in between is caught next time.
  watch.wd = inotify_add_watch(watch.fd, path.c_str(), entryEvents);
  if (watch.wd < 0 || stat(path.c_str(), &info) != 0) {
    stopWatch(watch);
    return false;
  }
  watch.path = path;
  watch.device = info.st_dev;
  watch.inode = info.st_ino;
  watch.stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (watch.stopFd < 0) {
    stopWatch(watch);
    return false;
  }
  watch.stopping = false;
  watch.contentsWatched = watch.contentsLost = false;
  watch.waker = std::thread(runWaker, &watch);
  return true;
}

void awaitContentWatch(DirWatch& watch) {
  if (!watch.waker.joinable()) return;
  std::unique_lock<std::mutex> hold(watch.lock);
  watch.drained.wait(hold, [&] { return watch.contentsWatched || watch.stopping; });
}

void stopWatch(DirWatch& watch) {
  if (watch.waker.joinable()) {
    {
      std::lock_guard<std::mutex> hold(watch.lock);
      watch.stopping = true;
    }
    watch.drained.notify_all();
    const uint64_t one = 1;
    if (write(watch.stopFd, &one, sizeof one) < 0) {
      // An eventfd write fails only on overflow, which one write cannot reach.
    }
    watch.waker.join();
  }
  if (watch.stopFd >= 0) close(watch.stopFd);
  if (watch.fd >= 0) close(watch.fd);
  watch.stopFd = watch.fd = watch.wd = -1;
}

DirWatch::~DirWatch() {
  stopWatch(*this);
}

// One buffer of events; false when they cannot tell what changed.
static bool takeEvents(const char* data, ssize_t size, std::vector<std::string>& names) {
  for (ssize_t at = 0; at < size;) {
    inotify_event event;
    std::memcpy(&event, data + at, sizeof event);
    if (event.mask & lostEvents) return false;
    if (event.len > 0) names.emplace_back(data + at + sizeof event);  // NUL-padded name
    at += ssize_t(sizeof event + event.len);
  }
  return true;
}

WatchNews readChanges(DirWatch& watch, const std::string& directory,
                      std::vector<std::string>& names) {
  if (watch.fd < 0) return WatchNews::Lost;
  alignas(inotify_event) char buffer[64 * 1024];
  bool lost = false;
  bool any = false;
  for (;;) {
    const ssize_t got = read(watch.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0 && errno != EAGAIN) lost = true;
      break;
    }
    any = true;
    if (!takeEvents(buffer, got, names)) lost = true;
  }
  {
    std::lock_guard<std::mutex> hold(watch.lock);
    ++watch.drains;
    if (watch.contentsLost) lost = true;
  }
  watch.drained.notify_all();
  // The path may lead elsewhere now (a parent renamed, a link changed) without any event here.
  if (lost || !sameDirectory(watch, directory)) return WatchNews::Lost;
  return any ? WatchNews::Changed : WatchNews::Unchanged;
}
