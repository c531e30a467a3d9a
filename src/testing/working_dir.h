// Test helper: the working directory as it was when made, restored when it goes.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

// Empty when it cannot be read.
inline std::string workingDir() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

struct SavedWorkingDir {
  std::string path = workingDir();
  SavedWorkingDir() = default;
  ~SavedWorkingDir() { EXPECT_EQ(chdir(path.c_str()), 0) << path; }
  SavedWorkingDir(const SavedWorkingDir&) = delete;
  SavedWorkingDir& operator=(const SavedWorkingDir&) = delete;
};
