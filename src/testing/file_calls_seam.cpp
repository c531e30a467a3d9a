// Linked only into the unit tests, whose link wraps the two calls (-Wl,--wrap=...): every call
// to them from the product's libraries comes here first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "testing/file_calls.h"

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's names
extern "C" DIR* __real_fdopendir(int fd);
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's names
extern "C" int __real_fstatat(int dirFd, const char* name, struct stat* info, int flags);

// Plain atomics, no lock: a child forked while another thread counts must not wait on one.
static std::atomic<bool> counting{false};
static std::atomic<bool> anyDirectory{false};
static std::atomic<dev_t> wantedDevice{0};
static std::atomic<ino_t> wantedInode{0};
static std::atomic<uint64_t> reads{0}, looks{0};

static bool isWanted(int dirFd) {
  if (anyDirectory) return true;
  struct stat info;
  const int got = dirFd == AT_FDCWD ? stat(".", &info) : fstat(dirFd, &info);
  return got == 0 && info.st_dev == wantedDevice && info.st_ino == wantedInode;
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's names
extern "C" DIR* __wrap_fdopendir(int fd) {
  if (counting && isWanted(fd)) ++reads;
  return __real_fdopendir(fd);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the linker's names
extern "C" int __wrap_fstatat(int dirFd, const char* name, struct stat* info, int flags) {
  if (counting && name != nullptr && name[0] != '/' && isWanted(dirFd)) ++looks;
  return __real_fstatat(dirFd, name, info, flags);
}

FileCallCount::FileCallCount(const std::string& dirPath) {
  if (counting.exchange(true)) std::abort();  // one count at a time
  struct stat info {};
  anyDirectory = dirPath.empty();
  if (!dirPath.empty() && stat(dirPath.c_str(), &info) != 0) std::abort();
  wantedDevice = info.st_dev;
  wantedInode = info.st_ino;
  reads = 0;
  looks = 0;
}

FileCallCount::~FileCallCount() {
  counting = false;
}

uint64_t FileCallCount::directoryReads() const {
  return reads;
}

uint64_t FileCallCount::lookups() const {
  return looks;
}
