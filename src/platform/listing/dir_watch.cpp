#include "platform/listing/dir_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "platform/listing/local_file_system.h"
#include "platform/process/clean_end.h"
#include "platform/screen/keyboard.h"

// What changes a listing: entries made, removed or renamed; and the directory itself going away.
static constexpr uint32_t entryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// What a drawn row shows: entries rewritten or changed in mode or times. Asking for these makes
// the kernel mark every entry of the directory it holds in memory (0.1 s at a million), so the
// waker asks while the listing is being read.
// A write tells that the entry is open for writing until its close.
static constexpr uint32_t contentEvents =
    IN_ATTRIB | IN_MODIFY | IN_CLOSE_WRITE | IN_MASK_ADD | IN_ONLYDIR;
static constexpr uint32_t lostEvents =
    IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
// Where a share may change without events, a pass is asked for this often while idle.
static constexpr auto lookAgain = std::chrono::seconds(1);
// Passes woken by events come at most this often.
static constexpr auto wakeGap = std::chrono::milliseconds(20);

static std::string pathOf(const std::string& directory) {
  return directory.empty() ? "." : directory;
}

// The directory's identity and times, asked of the server itself where it is a share: its
// attributes may otherwise come from a cache.
static bool stampOf(const std::string& path, struct statx& info) {
  return statx(AT_FDCWD, path.c_str(), AT_STATX_FORCE_SYNC, STATX_INO | STATX_MTIME | STATX_CTIME,
               &info) == 0;
}

static bool sameTime(const struct statx_timestamp& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == uint32_t(b.tv_nsec);
}

// Whether the directory the path now leads to, held this pass, is the one watched; on a share,
// with the times it had then.
static bool sameDirectory(const DirWatch& watch, const HeldDir& dir) {
  if (dir.fd < 0 || dir.device != watch.device || dir.inode != watch.inode) return false;
  if (watch.eventsTrusted) return true;
  struct statx info;
  return statx(dir.fd, "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_MTIME | STATX_CTIME, &info) ==
             0 &&
         sameTime(info.stx_mtime, watch.modified) && sameTime(info.stx_ctime, watch.changed);
}

static void keepStamp(DirWatch& watch, const struct statx& info) {
  watch.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  watch.inode = info.stx_ino;
  watch.modified = {time_t(info.stx_mtime.tv_sec), long(info.stx_mtime.tv_nsec)};
  watch.changed = {time_t(info.stx_ctime.tv_sec), long(info.stx_ctime.tv_nsec)};
}

// The path without its last component, and that component; false where the path's meaning
// does not rest on an entry of its own ("/", ".", "..").
static bool splitLast(const std::string& path, std::string& parent, std::string& name) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return false;
  const size_t slash = path.rfind('/', end);
  name = path.substr(slash == std::string::npos ? 0 : slash + 1,
                     slash == std::string::npos ? end + 1 : end - slash);
  if (name == "." || name == "..") return false;
  parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return true;
}

// What tells that the directory's entry changed: the entries of the ancestor made, removed or
// renamed, and the ancestor itself going away.
static constexpr uint32_t ancestorEvents = entryEvents;

// Watches the entry of path in its parent or, where that does not exist, the first entry on
// the way that is missing in the nearest ancestor that does. Returns the ancestor, "" if none.
static std::string watchEntry(DirWatch& watch, const std::string& path) {
  watch.entryFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.entryFd < 0) return "";
  std::string at = path, parent, name;
  while (splitLast(at, parent, name)) {
    if (inotify_add_watch(watch.entryFd, parent.c_str(), ancestorEvents) >= 0) {
      watch.entryName = name;
      return parent;
    }
    at = parent;
  }
  close(watch.entryFd);
  watch.entryFd = -1;
  return "";
}

// Reads the ancestor's events; true when they concern the directory's entry.
static bool entryEventsMatter(const DirWatch& watch) {
  alignas(inotify_event) char buffer[16 * 1024];
  bool matter = false;
  for (;;) {
    const ssize_t got = read(watch.entryFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return matter || (got < 0 && errno != EAGAIN);
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.mask & lostEvents) matter = true;
      if (event.len > 0 && watch.entryName == buffer + at + sizeof event) matter = true;
      at += ssize_t(sizeof event + event.len);
    }
  }
}

// Waits until there is news to wake the key wait for: events in the directory, its entry changed
// in the ancestor, or on a share the time to look again; false once the watch is stopping.
static bool awaitNews(DirWatch& watch) {
  const auto lookAt = std::chrono::steady_clock::now() + lookAgain;
  for (;;) {
    int timeout = -1;
    if (!watch.eventsTrusted) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(lookAt - std::chrono::steady_clock::now());
      timeout = int(std::max<int64_t>(0, left.count()));
    }
    pollfd fds[3] = {{watch.fd, POLLIN, 0}, {watch.stopFd, POLLIN, 0}, {watch.entryFd, POLLIN, 0}};
    const int ready = poll(fds, 3, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (fds[1].revents != 0) return false;
    if (ready == 0 || fds[0].revents != 0) return true;
    // Otherwise the ancestor's entries changed: news only where they concern the directory.
    if (entryEventsMatter(watch)) {
      std::lock_guard<std::mutex> hold(watch.lock);
      watch.entryMoved = true;
      return true;
    }
  }
}

// Waits for events, wakes the key wait, and then for the logic to read them before it looks
// again: a change the logic has not read yet never wakes it twice.
static void runWaker(DirWatch* watch) {
  // The same directory gives the same watch; another one (the path changed meanwhile) a new one.
  const bool same = watch->wd < 0 ||
                    inotify_add_watch(watch->fd, watch->path.c_str(), contentEvents) == watch->wd;
  {
    std::lock_guard<std::mutex> hold(watch->lock);
    watch->contentsWatched = true;
    watch->contentsLost = !same;
  }
  watch->drained.notify_all();
  auto lastWake = std::chrono::steady_clock::now() - wakeGap;
  for (;;) {
    uint64_t seen;
    {
      // A file written on and on (a copy, a log) brings a write event after every pass.
      std::unique_lock<std::mutex> hold(watch->lock);
      watch->drained.wait_until(hold, lastWake + wakeGap, [&] { return watch->stopping; });
      if (watch->stopping) return;
      seen = watch->drains;
    }
    if (!awaitNews(*watch)) return;
    lastWake = std::chrono::steady_clock::now();
    wakeKeyWait();
    std::unique_lock<std::mutex> hold(watch->lock);
    watch->drained.wait(hold, [&] { return watch->stopping || watch->drains != seen; });
  }
}

static void endWaker(DirWatch& watch) {
  if (!watch.waker.joinable()) return;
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

// The old watch of the same path stays open until the new one sees writes and closes.
static void keepPreviousWatch(DirWatch& watch, const std::string& path) {
  if (watch.previousFd >= 0) close(watch.previousFd);
  watch.previousFd = -1;
  if (watch.fd >= 0 && watch.path == path) {
    watch.previousFd = watch.fd;
    watch.fd = -1;
  } else {
    watch.writing.clear();
  }
}

bool startWatch(DirWatch& watch, const std::string& directory) {
  const std::string path = pathOf(directory);
  endWaker(watch);  // it reads the descriptor kept
  keepPreviousWatch(watch, path);
  stopWatch(watch);
  if (path.find('\0') != std::string::npos) return false;
  watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch.fd < 0) return false;
  // The entry first, the directory next, its identity last: a directory made, removed or swapped
  // in between is caught by the next events.
  const std::string ancestor = watchEntry(watch, path);
  watch.wd = inotify_add_watch(watch.fd, path.c_str(), entryEvents);
  struct statx info;
  if (watch.wd >= 0 && !stampOf(path, info)) {
    inotify_rm_watch(watch.fd, watch.wd);
    watch.wd = -1;
  }
  if (watch.wd >= 0) keepStamp(watch, info);
  watch.path = path;
  // Nothing watched at all: only looking again can tell when the directory comes.
  const std::string watched = watch.wd >= 0 ? path : ancestor;
  watch.eventsTrusted = !watched.empty() && reportsEveryChange(watched.c_str());
  watch.stopFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (watch.stopFd < 0) {
    stopWatch(watch);
    return false;
  }
  watch.stopping = false;
  watch.contentsWatched = watch.contentsLost = watch.entryMoved = false;
  try {
    watch.waker = std::thread(runWaker, &watch);
  } catch (const std::system_error& error) {
    // Without it no change on the disk would ever reach the page or F6.
    endForWantOfThread("watch the level directory", error);
  }
  return watch.wd >= 0;
}

static void readPreviousWriters(DirWatch& watch);

void awaitContentWatch(DirWatch& watch) {
  if (!watch.waker.joinable()) return;
  bool lost = false;
  {
    std::unique_lock<std::mutex> hold(watch.lock);
    watch.drained.wait(hold, [&] { return watch.contentsWatched || watch.stopping; });
    lost = watch.contentsLost;
  }
  if (lost) watch.writing.clear();  // another directory: its writers are not these
  readPreviousWriters(watch);
}

void stopWatch(DirWatch& watch) {
  endWaker(watch);
  if (watch.stopFd >= 0) close(watch.stopFd);
  if (watch.fd >= 0) close(watch.fd);
  if (watch.entryFd >= 0) close(watch.entryFd);
  watch.stopFd = watch.fd = watch.wd = watch.entryFd = -1;
}

// A freshly made plain file is open for writing; a link made to a file is not.
static bool madeForWriting(const DirWatch& watch, int dirFd, const char* name) {
  struct stat info;
  const int got =
      dirFd >= 0 ? fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW)
                 : fstatat(AT_FDCWD, (watch.path + "/" + name).c_str(), &info, AT_SYMLINK_NOFOLLOW);
  return got == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1;
}

static void noteWriter(DirWatch& watch, int dirFd, const inotify_event& event, const char* name) {
  if (event.len == 0 || (event.mask & IN_ISDIR) != 0) return;
  if ((event.mask & IN_MODIFY) != 0 ||
      ((event.mask & IN_CREATE) != 0 && madeForWriting(watch, dirFd, name))) {
    watch.writing.insert(name);
  }
  if ((event.mask & (IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0) {
    watch.writing.erase(name);
  }
}

// The writes and closes the last watch of the directory saw before it ended, then that watch
// goes: the new one has seen every change since before those were read.
static void readPreviousWriters(DirWatch& watch) {
  if (watch.previousFd < 0) return;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t got = read(watch.previousFd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      inotify_event event;
      std::memcpy(&event, buffer + at, sizeof event);
      if (event.mask & IN_Q_OVERFLOW) watch.writing.clear();  // closes lost: none is known
      noteWriter(watch, -1, event, buffer + at + sizeof event);
      at += ssize_t(sizeof event + event.len);
    }
  }
  close(watch.previousFd);
  watch.previousFd = -1;
}

bool heldForWriting(const DirWatch& watch, const std::string& name) {
  return watch.writing.count(name) != 0;
}

DirWatch::~DirWatch() {
  stopWatch(*this);
  if (previousFd >= 0) close(previousFd);
}

// One buffer of events; false when they cannot tell what changed.
static bool takeEvents(DirWatch& watch, int dirFd, const char* data, ssize_t size,
                       std::vector<std::string>& names) {
  for (ssize_t at = 0; at < size;) {
    inotify_event event;
    std::memcpy(&event, data + at, sizeof event);
    if (event.mask & IN_Q_OVERFLOW) watch.writing.clear();  // closes lost: none is known
    if (event.mask & lostEvents) return false;
    noteWriter(watch, dirFd, event, data + at + sizeof event);
    // NUL-padded; a write and its close name the entry once.
    const char* name = data + at + sizeof event;
    if (event.len > 0 && (names.empty() || names.back() != name)) names.emplace_back(name);
    at += ssize_t(sizeof event + event.len);
  }
  return true;
}

WatchNews readChanges(DirWatch& watch, const HeldDir& dir, std::vector<std::string>& names) {
  if (watch.fd < 0 || watch.wd < 0) return WatchNews::Lost;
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
    if (!takeEvents(watch, dir.fd, buffer, got, names)) lost = true;
  }
  {
    std::lock_guard<std::mutex> hold(watch.lock);
    ++watch.drains;
    if (watch.contentsLost || watch.entryMoved) lost = true;
  }
  watch.drained.notify_all();
  // The path may lead elsewhere now (a parent renamed, a link changed) without any event here;
  // on a share the directory may have changed without one.
  if (lost || !sameDirectory(watch, dir)) return WatchNews::Lost;
  return any ? WatchNews::Changed : WatchNews::Unchanged;
}
