/*
 * Checks the choice of the start directory on the real file system: userConfigDir by the path it
 * returns, enterUserConfigDir and enterStartDirectory mainly by the working directory they leave
 * and the reason they give. The fixture's saved working directory is what several tests compare
 * with when nothing may have changed. Umask and environment belong to the whole process, so a test
 * that changes one puts it back before an assertion can end the test early.
 */
#include "app/start/start_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/working_dir.h"

namespace {

struct StartDirectoryTest : ::testing::Test {
  ScratchDir scratch;
  SavedWorkingDir savedDir;
  void SetUp() override { ASSERT_FALSE(scratch.path.empty()); }
};

}  // namespace

// Only a leading '/' makes either value usable, so an empty XDG value falls through to home just
// as an unset one does.
TEST(UserConfigDirTest, PrefersAnAbsoluteXdgConfigHome) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/cfg", "/home/a", "/x/cfg/bakeUI"},
      {nullptr, "/home/a", "/home/a/.config/bakeUI"},
      {"", "/home/a", "/home/a/.config/bakeUI"},
      {"relative/cfg", "/home/a", "/home/a/.config/bakeUI"},  // not a valid base directory
      {"/x/cfg", nullptr, "/x/cfg/bakeUI"},
  };
  for (const Case& c : cases) {
    // A std::string cannot be built from a null pointer, so unset arguments are spelled out for
    // the trace.
    SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
    EXPECT_EQ(userConfigDir(c.xdg, c.home), c.expected);
  }
  // Without either, the password database's home is used.
  EXPECT_NE(userConfigDir(nullptr, "relative").find("/.config/bakeUI"), std::string::npos);
}

TEST_F(StartDirectoryTest, DirectoryOptionBecomesTheWorkingDirectory) {
  CommandLine options;
  std::string error;
  ASSERT_TRUE(enterStartDirectory(options, error));  // no option: stays
  EXPECT_EQ(workingDir(), savedDir.path);

  options.directory = scratch.path;
  ASSERT_TRUE(enterStartDirectory(options, error)) << error;
  EXPECT_EQ(workingDir(), scratch.path);
}

// The reasons are the system's own texts for ENOENT and ENOTDIR, so this also checks that errno
// survives from the failed call to the message.
TEST_F(StartDirectoryTest, UnusableDirectoryIsRefusedAndNamed) {
  writeFile(scratch / "file", "x");
  struct Case {
    std::string directory;
    const char* reason;
  };
  const Case cases[] = {
      {scratch / "missing", "No such file or directory"},
      {scratch / "file", "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    CommandLine options;
    options.directory = c.directory;
    std::string error;
    EXPECT_FALSE(enterStartDirectory(options, error));
    EXPECT_EQ(error, "cannot start in the directory '" + c.directory + "': " + c.reason);
    EXPECT_EQ(workingDir(), savedDir.path);
  }
}

TEST_F(StartDirectoryTest, UserConfigDirIsMadePrivateOnFirstUse) {
  const std::string dir = scratch / "home/.config/bakeUI";
  // Under this mask a directory asked for with 0777 would end as 0755, so finding 0700 below shows
  // that the mode itself was requested.
  const mode_t oldMask = umask(022);
  std::string error;
  const bool entered = enterUserConfigDir(dir, error);
  // Restored before ASSERT_TRUE, which returns from the test when it fails.
  umask(oldMask);
  ASSERT_TRUE(entered) << error;
  EXPECT_EQ(workingDir(), dir);
  for (const std::string& made : {scratch / "home", scratch / "home/.config", dir}) {
    struct stat info;
    ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
  }
  // The second start finds it and changes nothing.
  ASSERT_EQ(chmod(dir.c_str(), 0750), 0);
  // The mode is now 0750, unlike the 0700 given at creation, so a second call that set the mode
  // again would show.
  ASSERT_TRUE(enterUserConfigDir(dir, error)) << error;
  struct stat info;
  ASSERT_EQ(stat(dir.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0750u);
}

TEST_F(StartDirectoryTest, UserConfigDirThatIsALinkIsRefused) {
  std::filesystem::create_directories(scratch / "cfg");
  std::filesystem::create_directory(scratch / "elsewhere");
  // The name bakeUI is already taken by the link, so the refusal has to come from the entering
  // step, not from making the directory.
  std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "cfg/bakeUI");
  std::string error;
  EXPECT_FALSE(enterUserConfigDir(scratch / "cfg/bakeUI", error));
  EXPECT_NE(error.find("is a link"), std::string::npos) << error;
  EXPECT_EQ(workingDir(), savedDir.path);

  // A link in the part the user chose, $XDG_CONFIG_HOME itself, is theirs to make.
  std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "linked");
  // Here the link is the parent and bakeUI is still missing: the parent is followed, and the new
  // directory appears inside elsewhere.
  ASSERT_TRUE(enterUserConfigDir(scratch / "linked/bakeUI", error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(scratch / "elsewhere/bakeUI"));
}

TEST_F(StartDirectoryTest, UserConfigDirThatIsAFileIsRefused) {
  // An existing file passes the making step, and its kind is noticed only on entering, hence
  // "open" and not "make" in the message.
  writeFile(scratch / "bakeUI", "x");
  std::string error;
  EXPECT_FALSE(enterUserConfigDir(scratch / "bakeUI", error));
  EXPECT_EQ(error, "cannot open the directory '" + (scratch / "bakeUI") + "': Not a directory");
  // Both are turned down by the check on the path's form, before anything is made on disk.
  EXPECT_FALSE(enterUserConfigDir("", error));
  EXPECT_FALSE(enterUserConfigDir("relative/bakeUI", error));
}

TEST_F(StartDirectoryTest, UserConfigOptionUsesTheEnvironment) {
  const char* oldXdg = getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string savedXdg = oldXdg ? oldXdg : "";
  setenv("XDG_CONFIG_HOME", (scratch / "xdg").c_str(), 1);
  CommandLine options;
  options.userConfig = true;
  std::string error;
  const bool entered = enterStartDirectory(options, error);
  // An unset variable is unset again, not left as an empty string, and this happens before the
  // assertion can leave the test.
  if (oldXdg)
    setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(entered) << error;
  EXPECT_EQ(workingDir(), scratch / "xdg/bakeUI");
}
