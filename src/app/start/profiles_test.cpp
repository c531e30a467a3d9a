/*
 * Writes profiles.ini texts into a scratch directory, reads them back through readProfiles and
 * checks both the profiles kept and the one problem told. The reader gets a descriptor of the
 * directory rather than a path, so the tests open and close one around the call. Choosing and
 * stepping then work on the returned Profiles alone, without the file. The deploy path test needs
 * no file either, only the HOME variable.
 */
#include "app/start/profiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/start/command_line.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"

struct ProfilesTest : ::testing::Test {
  ScratchDir dir;
  // The descriptor can be closed before the result is used, since Profiles holds strings and
  // numbers and nothing that still refers to the file.
  Profiles read(const std::string& content) {
    writeFile(dir / "profiles.ini", content);
    const int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    Profiles profiles = readProfiles(fd);
    close(fd);
    return profiles;
  }
};

TEST_F(ProfilesTest, SectionsInTheirOrderWithTheirKeysAndComments) {
  // The text mixes CRLF and LF line ends on purpose; neither may leave a trace in a value.
  const Profiles profiles = read(
      "# an author's profiles\r\n"
      "[debug]\r\n"
      "options = --debug \"--csv\"\r\n"
      "; every core\r\n"
      "jobs = cores\r\n"
      "deploy = ~/game/data/mine\r\n"
      "\r\n"
      "[release]\n"
      "jobs=3\n"
      "play = /usr/games/tilt --level {}\n"
      "edit = \"/opt/my editor/edit\" {}\n"
      "[bare]\n"
      "[long]\n"
      "options = --debug\n"
      "  --csv\n"
      "play = first\n"
      "play = second\n");
  EXPECT_EQ(profiles.problem, "");
  ASSERT_EQ(profiles.list.size(), 4u);
  const Profile& debug = profiles.list[0];
  EXPECT_EQ(debug.name, "debug");
  EXPECT_EQ(debug.options, "--debug \"--csv\"");
  EXPECT_TRUE(debug.jobsCores);
  // "cores" is turned into a number while reading, and jobsCores remembers that it was written as
  // a word.
  EXPECT_EQ(debug.jobs, unsigned(usableCores()));
  EXPECT_EQ(debug.deploy, "~/game/data/mine");
  const Profile& release = profiles.list[1];
  EXPECT_EQ(release.jobs, 3u);
  EXPECT_EQ(release.play, "/usr/games/tilt --level {}");
  EXPECT_EQ(release.edit, "\"/opt/my editor/edit\" {}");
  EXPECT_EQ(release.deploy, "");
  EXPECT_EQ(profiles.list[2].name, "bare");              // a section without keys is a profile too
  // "  --csv" starts with a blank, so takeKey joins it to "--debug" with one space; "play =
  // second" starts without one and replaces "first".
  EXPECT_EQ(profiles.list[3].options, "--debug --csv");  // a line that goes on the one above
  EXPECT_EQ(profiles.list[3].play, "second");
  // active starts at 0, and the pointer leads into the list itself, not to a copy.
  EXPECT_EQ(activeProfile(profiles), profiles.list.data());
}

TEST_F(ProfilesTest, NoFileGivesNoProfileAndNoProblem) {
  // The directory opens but is empty, so what is tested is a missing file and not a bad
  // descriptor.
  const int fd = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  const Profiles profiles = readProfiles(fd);
  close(fd);
  EXPECT_TRUE(profiles.list.empty());
  EXPECT_EQ(profiles.problem, "");
  // With an empty list, active 0 is not below size 0, which gives the null pointer.
  EXPECT_EQ(activeProfile(profiles), nullptr);
}

// A broken file never stops the reading of the rest: the first problem is told by its line,
// and what could be read is kept.
TEST_F(ProfilesTest, ABrokenFileTellsItsFirstProblemAndKeepsTheRest) {
  // 3 << 20 is 3,145,728 bytes, far beyond the 64 KB at which reading stops for good.
  const std::string megabytes(3 << 20, 'x');
  const struct {
    const char* name;
    // The binary case gives its length, 43, because a string built from the pointer alone would
    // end at the zero byte, after 18.
    std::string content;
    std::string problem;
    // Tells the two kinds of long line apart: after the line of megabytes [b] is never read,
    // leaving 1, while the line of 7 + 300 = 307 bytes is only dropped itself, so [b] makes 2.
    size_t profiles;
    const char* debugOptions;  // what the first profile keeps
  } cases[] = {
      {"no section", "options = --debug\n[a]\noptions = --csv\n",
       "profiles.ini line 1: \"options\" stands before any [profile] section; left out", 1,
       "--csv"},
      {"an unknown key", "[a]\nopts = --debug\noptions = --csv\n",
       "profiles.ini line 2: unknown key \"opts\" (options, jobs, deploy, play or edit); left out",
       1, "--csv"},
      {"jobs not a number", "[a]\njobs = many\noptions = --csv\n",
       "profiles.ini line 2: jobs \"many\" is no number from 1 to 256 nor cores", 1, "--csv"},
      {"jobs out of range", "[a]\njobs = 0\n[b]\njobs = 257\n",
       "profiles.ini line 2: jobs \"0\" is no number from 1 to 256 nor cores", 2, ""},
      {"a line of megabytes", "[a]\noptions = --csv\nplay = " + megabytes + "\n[b]\n",
       "profiles.ini line 3: longer than 64 KB; the lines after it are not read", 1, "--csv"},
      {"a line too long for the reader", "[a]\nplay = " + std::string(300, 'p') + "\n[b]\n",
       "profiles.ini line 2: longer than 198 bytes; left out", 2, ""},
      {"binary bytes", std::string("[a]\noptions = --de\0bug\n[b]\noptions = --csv\n", 43),
       "profiles.ini line 2: holds bytes that are not text; left out", 2, ""},
      {"a line that is no key", "[a]\noptions --csv\n[b]\n",
       "profiles.ini line 2: neither [profile], key = value nor a comment; left out", 2, ""},
      {"the later problem told only when first", "[a]\njobs = x\nbad = 1\n",
       "profiles.ini line 2: jobs \"x\" is no number from 1 to 256 nor cores", 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Profiles profiles = read(c.content);
    EXPECT_EQ(profiles.problem, c.problem);
    // Stops here on a wrong count, as the checks below index the first profile.
    ASSERT_EQ(profiles.list.size(), c.profiles);
    EXPECT_EQ(profiles.list[0].options, c.debugOptions);
    // No case gives its first profile a valid jobs value, and readJobs sets the field only once
    // the value has passed, so it stays at "not set".
    EXPECT_EQ(profiles.list[0].jobs, 0u);
  }
}

TEST_F(ProfilesTest, F10GoesRoundAndANameChoosesOne) {
  Profiles profiles = read("[a]\n[b]\n[c]\n");
  EXPECT_TRUE(chooseProfile(profiles, "c"));
  EXPECT_EQ(activeProfile(profiles)->name, "c");
  nextProfile(profiles);
  // From the last of three, (2 + 1) % 3 is 0, the first again.
  EXPECT_EQ(activeProfile(profiles)->name, "a");
  nextProfile(profiles);
  EXPECT_EQ(activeProfile(profiles)->name, "b");
  EXPECT_FALSE(chooseProfile(profiles, "d"));
  EXPECT_EQ(activeProfile(profiles)->name, "b");  // left as it was
  Profiles none;
  // An empty list is left alone; the step would otherwise divide by a size of 0.
  nextProfile(none);
  EXPECT_EQ(activeProfile(none), nullptr);
}

TEST(DeployPath, TildeIsTheHomeAndTheRestStaysAsWritten) {
  const char* home = getenv("HOME");
  // Copied, because the setenv below may invalidate what getenv returned.
  const std::string saved = home ? home : "";
  setenv("HOME", "/home/author", 1);
  // Only the "~" is cut off; the slash after it stays and joins the two parts.
  EXPECT_EQ(deployPath("~/game/data/mine"), "/home/author/game/data/mine");
  EXPECT_EQ(deployPath("~"), "/home/author");
  EXPECT_EQ(deployPath("../data/mine"), "../data/mine");
  EXPECT_EQ(deployPath("/srv/data"), "/srv/data");
  // Neither "~" alone nor "~/" at the start, so another user's home is not looked up.
  EXPECT_EQ(deployPath("~other/data"), "~other/data");
  if (home) setenv("HOME", saved.c_str(), 1);
}
