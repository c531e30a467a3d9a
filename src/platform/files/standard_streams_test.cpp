/*
 * Checks both sides of filling closed streams: a closed one is taken up by something that refuses
 * writes, and an open one keeps its file. The work runs in a child process, so the test's own
 * streams stay as they are, and the result comes back as a short text to compare.
 */
#include "platform/files/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "testing/child_process.h"
#include "testing/scratch_dir.h"

// Each case closes streams in a child, then opens a file the way bakeUI opens any other.
TEST(StandardStreams, AClosedStreamKeepsItsNumberAndStillRefusesWrites) {
  for (const int closedStream : {0, 1, 2}) {
    SCOPED_TRACE(closedStream);
    ScratchDir dir;
    const std::string report = reportFromChild([&] {
      close(closedStream);  // the report's own channel is another descriptor
      holdClosedStandardStreams();
      const int file = open((dir / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      std::string seen = file > 2 ? "above" : "took " + std::to_string(file);
      // Were stream 1 left closed, the file would get number 1 and the write would land in it:
      // "took 1 written".
      if (closedStream > 0) {
        errno = 0;
        seen += write(closedStream, "x", 1) < 0 && errno == EBADF ? " refused" : " written";
      }
      return seen;
    });
    EXPECT_EQ(report, closedStream > 0 ? "above refused" : "above");
  }
}

TEST(StandardStreams, OpenStreamsAreLeftAsTheyAre) {
  ScratchDir dir;
  const std::string report = reportFromChild([&] {
    const int file = open((dir / "f").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Stream 1 now leads to the scratch file, so a read-only replacement would show as a failed
    // write.
    if (file < 0 || dup2(file, 1) < 0) return std::string("no file");
    holdClosedStandardStreams();
    return std::string(write(1, "kept", 4) == 4 ? "written" : "refused");
  });
  EXPECT_EQ(report, "written");
}
