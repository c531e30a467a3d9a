#include "platform/listing/share_probe.h"

#include <gtest/gtest.h>

#include "platform/screen/keyboard.h"
#include "testing/fuse_share.h"
#include "testing/scratch_dir.h"

using std::chrono::milliseconds;

TEST(ShareProbeTest, ADirectoryThatAnswersIsSeenToAnswer) {
  ScratchDir dir;
  ShareProbe probe;
  EXPECT_TRUE(shareAnswers(probe, dir.path, milliseconds(5000)));
  EXPECT_TRUE(shareAnswers(probe, dir.path, milliseconds(5000)));  // again, with a new look
  EXPECT_TRUE(shareAnswers(probe, dir.path + "/nosuch", milliseconds(5000)));  // an answer too
}

// The caller goes on while the look hangs; the look, once answered, wakes the key wait.
TEST(ShareProbeTest, AShareThatHangsHoldsOnlyTheLookAndWakesThePageOnceItAnswers) {
  FuseShare share;
  SKIP_WITHOUT_FUSE(share);
  clearKeyQueue();
  ShareProbe probe;
  EXPECT_TRUE(shareAnswers(probe, share.mount.path, milliseconds(5000)));
  share.stopAnswering();
  EXPECT_FALSE(shareAnswers(probe, share.mount.path, milliseconds(100)));
  // The first look is still held: the second does not queue behind it, nor wait.
  EXPECT_FALSE(shareAnswers(probe, share.mount.path, milliseconds(60000)));
  share.answerAgain();
  EXPECT_EQ(waitForKeyOrWake(), Key());
  EXPECT_TRUE(shareAnswers(probe, share.mount.path, milliseconds(5000)));
  clearKeyQueue();
}
