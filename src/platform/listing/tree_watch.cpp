/*
 * Keeps one inotify queue for many directories: startTreeWatch opens it, watchHeldDir adds
 * directories to it, and readTreeChanges empties it into watch numbers. Without a queue the last
 * two answer -1 and false.
 */
#include "platform/listing/tree_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/listing/local_file_system.h"

static constexpr uint32_t treeEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF |
                                       IN_MOVE_SELF;

TreeWatch::~TreeWatch() {
  stopTreeWatch(*this);
}

bool startTreeWatch(TreeWatch& watch) {
  // A restart closes the earlier queue, and the watch numbers it gave go with it.
  stopTreeWatch(watch);
  watch.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return watch.fd >= 0;
}

void stopTreeWatch(TreeWatch& watch) {
  if (watch.fd >= 0) close(watch.fd);
  watch.fd = -1;
}

int watchHeldDir(TreeWatch& watch, const HeldDir& dir) {
  if (watch.fd < 0 || dir.fd < 0) return -1;
  // The held descriptor's own directory, whatever its path now leads to.
  const std::string self = "/proc/self/fd/" + std::to_string(dir.fd);
  if (!reportsEveryChange(self.c_str())) return -1;
  return inotify_add_watch(watch.fd, self.c_str(), treeEvents);
}

bool readTreeChanges(TreeWatch& watch, std::vector<int>& changed) {
  if (watch.fd < 0) return false;
  alignas(inotify_event) char buffer[16384];
  bool whole = true;
  for (;;) {
    const ssize_t got = read(watch.fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // EAGAIN is the usual way out: the queue is empty. After an overflow the reading still goes on
    // to here, so the next call starts afresh.
    if (got <= 0) return whole && (got == 0 || errno == EAGAIN);
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->mask & IN_Q_OVERFLOW) whole = false;
      // An overflow event carries -1, which is no directory's number. Numbers are appended,
      // repeats included.
      if (event->wd >= 0) changed.push_back(event->wd);
      at += ssize_t(sizeof(inotify_event) + event->len);
    }
  }
}
