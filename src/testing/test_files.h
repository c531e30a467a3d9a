// Test helpers: whole files written and read in one call, their times set, directories listed.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

// Returns void because ASSERT_TRUE needs it; a failure ends only this helper, and the calling test
// runs on.
inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// Empty when the file cannot be read.
inline std::string readFile(const std::string& path) {
  // An unreadable file and an empty one give the same result.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Access and modification time both.
inline void setFileTime(const std::string& path, time_t seconds, long nanoseconds = 0) {
  // The first entry is the access time, the second the modification time.
  const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline void writeFile(const std::string& path, const std::string& bytes, time_t seconds,
                      long nanoseconds = 0) {
  // The order matters: writing updates the modification time, so the chosen time is set once the
  // file is closed.
  writeFile(path, bytes);
  setFileTime(path, seconds, nanoseconds);
}

inline bool pathExists(const std::string& path) {
  // Follows symbolic links, so a dangling link counts as absent.
  return access(path.c_str(), F_OK) == 0;
}

// Lists one level only, and throws if the directory cannot be opened.
inline std::set<std::string> dirNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}
