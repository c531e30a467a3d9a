/*
 * Wraps the system calls on open descriptors so that callers see neither interruptions nor partial
 * transfers when writing. Reading starts with openForReadingAt, whose result goes through
 * keepIfRegular before it is read like a usual blocking file. Both write functions loop until the
 * last byte is taken or a call fails.
 */
#include "platform/files/open_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

const int workingDirFd = AT_FDCWD;

int openForReadingAt(int dirFd, const std::string& name, bool followLast) {
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLast ? 0 : O_NOFOLLOW);
  int fd;
  do {
    fd = ::openat(dirFd, name.c_str(), flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool keepIfRegular(int fd) {
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return false;
  }
  // O_NONBLOCK was wanted only for the opening; the other status flags are kept as they are.
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return true;
}

bool closeDescriptor(int fd) {
  // A failed close can be the first sign of lost data (delayed write errors).
  return ::close(fd) == 0 || errno == EINTR;
}

int64_t readSomeBytes(int fd, char* data, size_t size) {
  ssize_t got;
  do {
    got = ::read(fd, data, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

int64_t readBytesAt(int fd, char* data, size_t size, uint64_t offset) {
  ssize_t got;
  do {
    got = ::pread(fd, data, size, off_t(offset));
  } while (got < 0 && errno == EINTR);
  return got;
}

bool writeAllBytes(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t done = ::write(fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as a failure, as the loop could otherwise run forever.
    if (done <= 0) return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

// Partial writes and interruptions are taken up where they stopped.
static bool writeAllVectors(int fd, std::vector<iovec>& pieces) {
  size_t next = 0;
  while (next < pieces.size()) {
    // writev refuses more than IOV_MAX pieces in one call, so longer lists go out in several.
    const int count = int(std::min<size_t>(pieces.size() - next, IOV_MAX));
    ssize_t done = ::writev(fd, pieces.data() + next, count);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    // With pieces of 3, 5 and 4 bytes and 6 written, the first is passed and 3 are left over; the
    // second then starts 3 bytes further on with 2 to go.
    while (next < pieces.size() && size_t(done) >= pieces[next].iov_len) {
      done -= ssize_t(pieces[next].iov_len);
      ++next;
    }
    if (done > 0) {
      pieces[next].iov_base = static_cast<char*>(pieces[next].iov_base) + done;
      pieces[next].iov_len -= size_t(done);
    }
  }
  return true;
}

bool writeAllGathered(int fd, const std::vector<std::string_view>& pieces) {
  std::vector<iovec> vectors;
  vectors.reserve(pieces.size());
  for (std::string_view piece : pieces) {
    // Empty pieces are dropped because a call with nothing but those would return 0, which
    // writeAllVectors takes for a failure.
    if (!piece.empty()) vectors.push_back({const_cast<char*>(piece.data()), piece.size()});
  }
  return writeAllVectors(fd, vectors);
}

bool syncToDisk(int fd) {
  return ::fsync(fd) == 0;
}

void beginWriteback(int fd) {
  ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool cutToEmpty(int fd) {
  return ::ftruncate(fd, 0) == 0;
}

bool takeOwnerAndMode(int fd, const FileStatus& model) {
  // The owner comes first because changing it can clear set-ID bits. If it fails, a mode of 04755
  // is masked down to 0755.
  const bool sameOwner = ::fchown(fd, model.owner, model.group) == 0;
  const mode_t bits = model.permissions & (sameOwner ? 07777 : 01777);
  return ::fchmod(fd, bits) == 0;
}
