// Every test run keeps bakeUI's state (what compiles took) in a scratch directory of its own,
// never in the home of the user who runs the tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>

#include "app/compile/compile_times.h"
#include "testing/scratch_dir.h"

namespace {

struct ScratchStateHome : ::testing::Environment {
  std::unique_ptr<ScratchDir> scratch;
  void SetUp() override {
    scratch = std::make_unique<ScratchDir>();
    setenv("XDG_STATE_HOME", scratch->path.c_str(), 1);
  }
  void TearDown() override { scratch.reset(); }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new ScratchStateHome);

}  // namespace

TEST(ScratchStateHomeTest, StateIsKeptInScratchNotInTheHome) {
  EXPECT_TRUE(userCompileTimesDir().starts_with("/tmp/bakeui-test-")) << userCompileTimesDir();
}
