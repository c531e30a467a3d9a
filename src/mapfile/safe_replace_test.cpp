#include "mapfile/safe_replace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/files/dir_names.h"
#include "platform/process/clean_end.h"
#include "testing/child_process.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"

// play.ini is replaced in the start directory, held as "." before bakeUI entered the
// compiler's: an ending in the middle of it must remove the half-written file from the
// directory held, not from a name that now leads into the working directory.
TEST(SafeReplace, AnEndingRemovesAHalfWrittenFileFromTheDirectoryHeld) {
  ScratchDir start, elsewhere;
  ASSERT_FALSE(start.path.empty() || elsewhere.path.empty());
  const int status = childStatus([&] {
    useNamedTempFiles(true);  // named from the start, as where there are no unnamed files
    if (chdir(start.path.c_str()) != 0) return 3;
    const HeldDir held = holdDirectory(".");
    if (chdir(elsewhere.path.c_str()) != 0) return 3;
    Replacement replacement;
    if (!startReplacement(replacement, held, "play.ini")) return 4;
    writeLine(replacement.out, "half of it");
    if (dirNames(start.path).size() != 1) return 5;
    endCleanly();
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dirNames(start.path), std::set<std::string>{});
  EXPECT_EQ(dirNames(elsewhere.path), std::set<std::string>{});
}
