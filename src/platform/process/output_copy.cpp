#include "platform/process/output_copy.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <vector>

namespace {
// A destination given up, held by a path-only descriptor: while held, its inode number cannot
// pass to a file made later, and a path-only descriptor is no writer a reader would wait on.
struct GivenUpFile {
  dev_t device;
  ino_t inode;
  int pinned;
};
std::mutex givenUpLock;
std::vector<GivenUpFile> givenUp;  // guarded by givenUpLock
}  // namespace

using Clock = std::chrono::steady_clock;

static bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static bool wasGivenUp(const struct stat& target) {
  std::lock_guard<std::mutex> lock(givenUpLock);
  return std::any_of(givenUp.begin(), givenUp.end(), [&](const GivenUpFile& file) {
    return file.device == target.st_dev && file.inode == target.st_ino;
  });
}

// A pipe or a terminal opened afresh, non-blocking: the flag is this description's alone, so
// the terminal and whoever else shares the target's description keep theirs. -1 where it cannot
// be had (no /proc, a pipe's reader gone); other kinds of file are never reopened.
static int ownNonBlocking(int target, const struct stat& status) {
  if (!S_ISFIFO(status.st_mode) && !isatty(target)) return -1;
  const std::string path = "/proc/self/fd/" + std::to_string(target);
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat reopened;
  if (fd >= 0 && (fstat(fd, &reopened) != 0 || !sameFile(status, reopened))) {
    close(fd);
    return -1;
  }
  return fd;
}

// Files, disks and the memory devices (/dev/null) take a write at once, whatever its size.
static bool neverWaits(const struct stat& status) {
  const unsigned memoryDevices = 1;
  return S_ISREG(status.st_mode) || S_ISBLK(status.st_mode) ||
         (S_ISCHR(status.st_mode) && major(status.st_rdev) == memoryDevices);
}

void openOutputCopy(OutputCopy& copy) {
  struct stat status;
  if (copy.target < 0 || fstat(copy.target, &status) != 0 || wasGivenUp(status)) {
    copy.target = -1;
    return;
  }
  copy.fd = ownNonBlocking(copy.target, status);
  copy.ownFd = copy.fd >= 0;
  if (!copy.ownFd) copy.fd = copy.target;
  const bool nonBlocking = copy.ownFd || (fcntl(copy.fd, F_GETFL) & O_NONBLOCK) != 0;
  copy.inPieces = !nonBlocking && !neverWaits(status);
}

void closeOutputCopy(OutputCopy& copy) {
  if (copy.ownFd) close(copy.fd);
  copy.fd = -1;
  copy.ownFd = false;
  copy.pending.clear();
  copy.sent = 0;
}

// Said once however many copies give the destination up, and never waited on either.
static void sayGivenUp() {
  static const char line[] =
      "bakeUI: standard output is not being read; copying to it has stopped\n";
  pollfd writable{2, POLLOUT, 0};
  if (poll(&writable, 1, 0) == 1 && (writable.revents & POLLOUT) != 0) {
    [[maybe_unused]] const ssize_t ignored = write(2, line, sizeof line - 1);
  }
}

// -1 where it cannot be had (no /proc): the file's number is then only as unique as it stays.
static int pinnedPathOf(int target) {
  const std::string path = "/proc/self/fd/" + std::to_string(target);
  return open(path.c_str(), O_PATH | O_CLOEXEC);
}

static void giveUp(OutputCopy& copy) {
  struct stat status;
  bool first = false;
  if (fstat(copy.target, &status) == 0) {
    std::lock_guard<std::mutex> lock(givenUpLock);
    first = std::none_of(givenUp.begin(), givenUp.end(), [&](const GivenUpFile& file) {
      return file.device == status.st_dev && file.inode == status.st_ino;
    });
    if (first) givenUp.push_back({status.st_dev, status.st_ino, pinnedPathOf(copy.target)});
  }
  if (first) sayGivenUp();
  closeOutputCopy(copy);
  copy.target = -1;
}

// How many bytes may be written now without the write waiting; 0 when none.
static size_t roomNow(const OutputCopy& copy, size_t wanted) {
  if (!copy.inPieces) return wanted;
  pollfd writable{copy.fd, POLLOUT, 0};
  if (poll(&writable, 1, 0) != 1) return 0;
  // An error or a hang-up shows on the write itself. Room for one piece of PIPE_BUF is what
  // poll promises of a pipe.
  return std::min<size_t>(wanted, PIPE_BUF);
}

// Writes from bytes what the destination takes now; how many went, or -1 once it failed.
static ssize_t writeNow(OutputCopy& copy, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const size_t room = roomNow(copy, size - done);
    if (room == 0) break;
    const ssize_t wrote = write(copy.fd, bytes + done, room);
    if (wrote > 0) {
      done += size_t(wrote);
      copy.lastTaken = Clock::now();
    } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else if (!(wrote < 0 && errno == EINTR)) {
      closeOutputCopy(copy);  // a full disk, a reader gone: nothing more will go there
      copy.target = -1;
      return -1;
    }
  }
  return ssize_t(done);
}

void flushOutputCopy(OutputCopy& copy) {
  if (!copyWaiting(copy)) return;
  const ssize_t wrote =
      writeNow(copy, copy.pending.data() + copy.sent, copy.pending.size() - copy.sent);
  if (wrote < 0) return;
  copy.sent += size_t(wrote);
  if (copy.sent == copy.pending.size()) {
    copy.pending.clear();
    copy.sent = 0;
  } else if (Clock::now() - copy.lastTaken >= std::chrono::milliseconds(copy.stallMs)) {
    giveUp(copy);
  } else if (copy.sent >= copyPendingLimit) {
    copy.pending.erase(0, copy.sent);
    copy.sent = 0;
  }
}

void copyOut(OutputCopy& copy, const char* bytes, size_t size) {
  if (copy.target < 0 || size == 0) return;
  if (copyWaiting(copy)) {  // after what waits already
    copy.pending.append(bytes, size);
    flushOutputCopy(copy);
    return;
  }
  copy.lastTaken = Clock::now();  // the wait, if any, starts now
  const ssize_t wrote = writeNow(copy, bytes, size);
  if (wrote >= 0 && size_t(wrote) < size) copy.pending.assign(bytes + wrote, size - size_t(wrote));
}

bool copyWaiting(const OutputCopy& copy) {
  return copy.target >= 0 && copy.sent < copy.pending.size();
}

bool copyFull(const OutputCopy& copy) {
  return copyWaiting(copy) && copy.pending.size() - copy.sent >= copyPendingLimit;
}
