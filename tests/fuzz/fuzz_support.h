// Shared by the fuzzers: a broken invariant aborts with its reason, so libFuzzer keeps the input;
// files go into one scratch directory per process, in memory where the machine has /dev/shm.
#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline void fuzzCheck(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

inline void removeScratch();

inline const std::string& scratchDir() {
  // Never destroyed: the exit handler that removes the directory runs after static destructors.
  static const std::string& dir = *new std::string([] {
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/bakeui-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) fuzzCheck(false, "a scratch directory can be made");
    std::atexit(removeScratch);
    return pattern;
  }());
  return dir;
}

inline void removeScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir(), ignored);
}

inline void putBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool pathThere(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Files are read in 64 KiB pieces; moving the fuzzed bytes next to that boundary splits their
// lines and fields across two reads.
constexpr size_t readPiece = 64 * 1024;
