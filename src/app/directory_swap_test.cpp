// Another user swaps a directory of theirs with their link to this user's private directory,
// over and over (renameat2 RENAME_EXCHANGE), while bakeUI works in the directory by its path:
// the upgrade, Delete, an attribute pass and the compiler must act on the directory or on
// nothing, never on what the link leads to. Each case runs a fixed number of tries; the private
// files stay whole.
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/command_loop.h"
#include "app/compile/compile_option.h"
#include "app/start/startup.h"
#include "browser/attribute_cache.h"
#include "mapfile/goal_radius.h"
#include "testing/app_test.h"
#include "testing/child_process.h"

namespace {
constexpr int tries = 300;
constexpr int compileTries = 100;  // each runs the compiler, so fewer
const std::string plainMap = "{\n}\n";
const std::string oldMap = "{\n\"classname\" \"info_goal\"\n\"radius\" \"0.125\"\n}\n";
constexpr uid_t otherUser = 65534;

// What must stay the same in a private file. The link count is included because a hard link made
// to the file would leave its bytes and mode as they were.
struct Owned {
  std::string bytes;
  mode_t mode = 0;
  nlink_t links = 0;
  bool operator==(const Owned&) const = default;
};

std::map<std::string, Owned> stateOf(const std::string& dir) {
  std::map<std::string, Owned> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    files[entry.path().filename()] = {readFile(entry.path()), info.st_mode, info.st_nlink};
  }
  return files;
}

// Swaps the two names in dir until killed.
int swapForever(const std::string& dir, const char* a, const char* b) {
  // The open descriptor keeps both names resolved in one directory. RENAME_EXCHANGE swaps them in
  // a single step, so neither name is ever absent; the function returns only on failure.
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 3;
  for (;;) {
    if (renameat2(dirFd, a, dirFd, b, RENAME_EXCHANGE) != 0) return 4;
  }
}

// Writes through the held descriptor, so the bytes reach that directory whichever name it has at
// the moment. O_NOFOLLOW makes the open fail if the file name itself is a link.
void writeAt(int dirFd, const char* name, const std::string& bytes) {
  const int fd = openat(dirFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << name;
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  close(fd);
}
}  // namespace

struct DirectorySwapTest : AppTest {
  std::string levels, priv;
  int subFd = -1;  // the other user's directory, wherever its name is swapped to
  pid_t other = -1;

  void SetUp() override {
    AppTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    levels = gameDir + "/levels/";
    priv = root + "/private/";
    ASSERT_EQ(chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(chmod(gameDir.c_str(), 0755), 0);
    std::filesystem::create_directories(levels + "sub");
    ASSERT_EQ(chmod(levels.c_str(), 01777), 0);  // a shared level tree
    std::filesystem::create_directories(priv);
    ASSERT_EQ(chmod(priv.c_str(), 0700), 0);
    for (const char* name : {"x.map", "wallet.map"}) writeFile(priv + name, oldMap);
    writeFile(priv + ".wallet-keys.dat", "private keys\r\n");
    writeFile(priv + ".wallet-classname.dat", "1\r\n");
    // In a sticky directory an ordinary user may rename only their own entries there, so the
    // swapping user must own both the directory and the link. lchown changes the link itself, not
    // what it leads to.
    ASSERT_EQ(chown((levels + "sub").c_str(), otherUser, otherUser), 0);
    ASSERT_EQ(symlink(priv.c_str(), (levels + "lnk").c_str()), 0);
    ASSERT_EQ(lchown((levels + "lnk").c_str(), otherUser, otherUser), 0);
    subFd = open((levels + "sub").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(subFd, 0);
    ASSERT_EQ(chdir(gameDir.c_str()), 0);
  }
  void TearDown() override {
    // The start value -1 must not reach kill, which would take it as every process it may signal.
    // TearDown runs even after a skipped SetUp, when both other and subFd are still -1.
    if (other > 0) {
      kill(other, SIGKILL);
      waitStatusOf(other);
    }
    if (subFd >= 0) close(subFd);
    AppTest::TearDown();
  }
  void startSwapping() {
    other = startChild([&] { return swapForever(levels, "sub", "lnk"); }, ChildUser::nobody);
    ASSERT_GT(other, 0);
    usleep(20000);
    // With WNOHANG, waitpid gives 0 while the child still runs. A child that has already failed
    // gives its pid, which fails the test instead of letting it pass with nothing being swapped.
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, WNOHANG), 0) << "the other user could not swap: " << status;
  }
};

TEST_F(DirectorySwapTest, TheUpgradeNeverRewritesNorLinksWhatTheSwappedLinkLeadsTo) {
  const auto before = stateOf(priv);
  startSwapping();
  int upgraded = 0;
  for (int i = 0; i < tries; ++i) {
    unlinkat(subFd, "x.map.bak", 0);
    writeAt(subFd, "x.map", oldMap);
    // The name may lead through the link at this moment, so a try without an upgrade is
    // acceptable; the successes are recorded, not checked.
    upgraded += rewriteGoalRadii("levels/sub/x.map") == UpgradeResult::Upgraded ? 1 : 0;
    ASSERT_EQ(stateOf(priv), before) << "try " << i;
  }
  RecordProperty("upgraded", upgraded);
}

TEST_F(DirectorySwapTest, DeleteNeverRemovesTheLinkedDirectorysFiles) {
  const auto before = stateOf(priv);
  writeAt(subFd, "wallet.map", oldMap);
  startSwapping();
  app.filter = "levels/sub/";
  for (int i = 0; i < tries; ++i) {
    writeAt(subFd, ".wallet-keys.dat", "3\r\n");
    app.shown.dir = HeldDir{};
    EXPECT_FALSE(dispatchKey(app, keyDelete));
    ASSERT_EQ(stateOf(priv), before) << "try " << i;
  }
}

TEST_F(DirectorySwapTest, AnAttributePassNeverWritesTheLinkedDirectorysCaches) {
  const auto before = stateOf(priv);
  writeAt(subFd, "wallet.map", "{\n}\n");
  startSwapping();
  for (int i = 0; i < tries; ++i) {
    unlinkat(subFd, ".wallet-classname.dat", 0);
    BrowserMemory memory;
    cachedAttributeCounts(memory, holdDirectory("levels/sub/"),
                          {CountedMap{"wallet.map", ".wallet-classname.dat", 0}}, "classname",
                          [] { return false; });
    ASSERT_EQ(stateOf(priv), before) << "try " << i;
  }
}

// Headless, the compiler is started on each map as its directory was held when it was found.
TEST_F(DirectorySwapTest, CompileOptionNeverCompilesIntoTheLinkedDirectory) {
  const auto before = stateOf(priv);
  configure("levels/sub/");
  ASSERT_EQ(chdir(startDir.c_str()), 0);
  startSwapping();
  const CommandLine options = parseCommandLine({"bakeUI", "--compile", "all"});
  int compiled = 0;
  for (int i = 0; i < compileTries; ++i) {
    unlinkat(subFd, "x.sol", 0);
    writeAt(subFd, "x.map", plainMap);
    childStatus([&] {
      const int devNull = open("/dev/null", O_WRONLY);
      if (devNull < 0 || dup2(devNull, 1) < 0 || dup2(devNull, 2) < 0) return 99;
      return runCompileOption(options);
    });
    compiled += faccessat(subFd, "x.sol", F_OK, 0) == 0 ? 1 : 0;
    ASSERT_EQ(stateOf(priv), before) << "try " << i;
  }
  RecordProperty("compiled", compiled);
}

// In the window, Enter on the shown map and F8 over the sets.
TEST_F(DirectorySwapTest, EnterAndF8NeverCompileIntoTheLinkedDirectory) {
  const auto before = stateOf(priv);
  const struct {
    const char* filter;
    Key key;
  } commands[] = {{"levels/sub/", keyEnter}, {"levels/", keyF8}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.filter);
    std::filesystem::remove(startDir + "/bakeUI.ini");
    std::filesystem::remove(gameDir + "/bake.exe");
    configure(command.filter);
    ASSERT_EQ(chdir(startDir.c_str()), 0);
    app = App{};
    ASSERT_TRUE(startUp(app));
    startSwapping();
    int compiled = 0;
    for (int i = 0; i < compileTries; ++i) {
      unlinkat(subFd, "x.sol", 0);
      writeAt(subFd, "x.map", plainMap);
      press(command.key);
      EXPECT_FALSE(runPass(app));  // the map as the pass found it, then the key on it
      compiled += faccessat(subFd, "x.sol", F_OK, 0) == 0 ? 1 : 0;
      ASSERT_EQ(stateOf(priv), before) << "try " << i;
    }
    RecordProperty(std::string("compiled ") + command.filter, compiled);
    kill(other, SIGKILL);
    waitStatusOf(other);
    other = -1;
    closeScreen();
  }
}
