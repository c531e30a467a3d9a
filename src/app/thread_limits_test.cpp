// Limits under which the system starts no thread more (RLIMIT_NPROC for an unprivileged user,
// who cannot pass it as root can): F4 counts on with the logic thread alone, and a start that
// cannot take its signals ends with one line that says so.
#include <sys/resource.h>

#include <filesystem>

#include "app/start/startup.h"
#include "testing/fault_test.h"

static void allowNoThreadMore() {
  const rlimit none{1, 1};  // this process alone
  setrlimit(RLIMIT_NPROC, &none);
}

using ThreadLimitsTest = FaultTest;

TEST_F(ThreadLimitsTest, F4CountsOnTheLogicThreadWhenNoReaderCanStart) {
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  configure("levels/");
  std::string map = "{\n";
  for (int i = 1; i <= 6; ++i) {
    map += "\"radius\" \"" + std::to_string(i) + "\"\n";
    writeLevel("levels/m" + std::to_string(i) + ".map", map + "}\n", time(nullptr) - 60);
  }
  const std::string report = reportAsNobody([this] {
    app = App{};
    if (!startUp(app)) return std::string("no screen");
    allowNoThreadMore();
    press(keyF4);
    type("radius");
    press(keyEnter);
    press(keyEscape);
    std::string text = "status " + std::to_string(runCommandLoop(app)) + "\n";
    for (int row = 9; row <= 14; ++row) text += trimmedRow(lastShown(), row).substr(56, 20) + "\n";
    return text;
  });
  // No cache is written in a directory that is not the user's: the counts are kept in memory,
  // marked. Run as a plain user, the child is that user, in a directory of its own.
  const std::string mark = geteuid() == 0 ? "!" : " ";
  EXPECT_EQ(report,
            "status 0\n"
            "       1 instance  " +
                mark +
                "\n"
                "       2 instances " +
                mark +
                "\n"
                "       3 instances " +
                mark +
                "\n"
                "       4 instances " +
                mark +
                "\n"
                "       5 instances " +
                mark +
                "\n"
                "       6 instances " +
                mark + "\n");
}

// The program itself, as the unprivileged user: it cannot start the thread that takes SIGTERM,
// SIGINT and SIGHUP, so it starts nothing and says why.
TEST_F(ThreadLimitsTest, AStartWithNoThreadToSpareEndsWithOneLine) {
  const std::string program =
      std::filesystem::path(standinPath()).parent_path().parent_path() / "bakeUI";
  if (!pathExists(program)) GTEST_SKIP() << "no program at " << program;
  ASSERT_EQ(chmod(root.c_str(), 0755), 0);
  configure("./");
  const std::string errPath = root + "/err";
  writeFile(errPath, "");
  ASSERT_EQ(chmod(errPath.c_str(), 0666), 0);
  for (const std::vector<const char*>& args :
       {std::vector<const char*>{"bakeUI", "--compile", "all", nullptr},
        std::vector<const char*>{"bakeUI", nullptr}}) {
    SCOPED_TRACE(args[1] ? args[1] : "window");
    const int status = childStatus(
        [&] {
          const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
          if (err < 0 || dup2(err, 2) < 0) return 99;
          allowNoThreadMore();
          execv(program.c_str(), const_cast<char**>(args.data()));
          return 98;
        },
        ChildUser::nobody);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(readFile(errPath),
              "bakeUI: cannot start a thread to take the ending signals: Resource temporarily "
              "unavailable\n");
  }
  EXPECT_TRUE(compileLog().empty());
}
