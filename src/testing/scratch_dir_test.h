// Shared by the map file tests: a scratch directory per test.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"

struct ScratchDirTest : testing::Test {
  ScratchDir scratch;
  std::string dir = scratch.path + "/";

  void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }
};
