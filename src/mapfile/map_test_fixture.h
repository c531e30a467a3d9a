// Shared by the map file tests: a scratch directory per test and whole-file helpers.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "app/app_state.h"

// A failed assertion ends this helper only; the calling test runs on with the failure recorded.
inline void putMapFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

// A missing file gives the same empty string as an empty one, so a test that must tell them apart
// has to check for the name too.
inline std::string mapFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  if (in) bytes << in.rdbuf();
  return bytes.str();
}

inline void setFileTime(const std::string& path, time_t seconds) {
  // Access and modification time both become that whole second, with no nanoseconds left over.
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline std::set<std::string> dirNames(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

struct ScratchDirTest : testing::Test {
  std::string dir;  // ends in "/"

  void SetUp() override {
    resetAppState();
    char pattern[] = "/tmp/bakeui-mapfile-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = std::string(pattern) + "/";
  }
  void TearDown() override {
    std::error_code ignored;
    // A test may have taken write permission from its directory, without which the entries could
    // not be deleted, so the owner's bits come back first.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(dir, ignored);
  }
};
