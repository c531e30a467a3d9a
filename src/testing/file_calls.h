// Test helper: what the code under test asks of the file system about one directory, counted
// where the test binary's link hands its calls to fdopendir and fstatat through here first, so
// that no product code keeps a count for the tests.
#pragma once
#include <cstdint>
#include <string>

// Counts, while it lives, how often the directory at dirPath (any directory when empty) was
// opened to read its entries, and how many names in it were looked up. One at a time.
struct FileCallCount {
  explicit FileCallCount(const std::string& dirPath = "");
  ~FileCallCount();
  FileCallCount(const FileCallCount&) = delete;
  FileCallCount& operator=(const FileCallCount&) = delete;
  uint64_t directoryReads() const;
  uint64_t lookups() const;
};
