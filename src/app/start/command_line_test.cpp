/*
 * Holds the option parser and its texts to exact results, mostly through tables: a row gives an
 * argument list and the fields or the error line it must lead to, and a loop parses the row and
 * compares. The parse helper puts the program's name in front, so a row holds just what a user
 * types, and joined labels a failure with that row. The last parts of the code check combinations:
 * which options need --compile, and how -j is marked so that it can win over a profile. The
 * remaining tests cover the help and version texts, writing them to a stream, and the core count
 * that a bare -j stands for.
 */
#include "app/start/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "app/command_loop.h"
#include "app/key_list.h"

namespace {

// A row for an accepted command line. Fields an option does not touch are filled with the parser's
// defaults (Run, 1, 1, "", false), so a row also shows that the option changed nothing else among
// them.
struct OptionCase {
  std::vector<std::string> args;  // after the program's name
  CommandLineAction action;
  int jobs;
  int scale;
  const char* directory;
  bool userConfig;
};

// Takes args by value, so the insert changes a private copy. The parser reads args[0] as the
// program's name; without the insert the first option of a row would be taken for it and go
// unchecked.
CommandLine parse(std::vector<std::string> args) {
  args.insert(args.begin(), "bakeUI");
  return parseCommandLine(args);
}

// The brackets keep empty arguments and blanks visible in a failure message: {"-C", ""} gives
// "[-C][]", while {"-C"} gives "[-C]".
std::string joined(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

}  // namespace

TEST(CommandLineTest, AcceptedOptionsFillTheirFields) {
  using enum CommandLineAction;
  // What a bare -j gives depends on the machine, so it is asked for here instead of written as a
  // number. With one usable core it equals the default of 1, and the bare -j rows then cannot be
  // told from rows without -j.
  const int cores = usableCores();
  // A value after -j is optional, after --directory it is required. So in "-j --scale 2" the next
  // word is read as an option and jobs becomes the core count, while "--directory -j" takes "-j"
  // as the directory and leaves jobs at 1.
  const OptionCase cases[] = {
      {{}, Run, 1, 1, "", false},
      {{"--help"}, ShowHelp, 1, 1, "", false},
      {{"-h"}, ShowHelp, 1, 1, "", false},
      {{"--version"}, ShowVersion, 1, 1, "", false},
      {{"-V"}, ShowVersion, 1, 1, "", false},
      {{"--version", "--help"}, ShowHelp, 1, 1, "", false},
      {{"-j", "4"}, Run, 4, 1, "", false},
      {{"-j4"}, Run, 4, 1, "", false},
      {{"--jobs=7"}, Run, 7, 1, "", false},
      {{"--jobs", "7"}, Run, 7, 1, "", false},
      {{"-j"}, Run, cores, 1, "", false},
      {{"--jobs"}, Run, cores, 1, "", false},
      {{"-j", "--scale", "2"}, Run, cores, 2, "", false},
      {{"-j", "256"}, Run, 256, 1, "", false},
      {{"--scale=3"}, Run, 1, 3, "", false},
      {{"--scale", "8"}, Run, 1, 8, "", false},
      {{"--sc=2"}, Run, 1, 2, "", false},  // getopt_long takes unique abbreviations
      {{"-C", "some dir"}, Run, 1, 1, "some dir", false},
      {{"-Cdir"}, Run, 1, 1, "dir", false},
      {{"--directory=/tmp"}, Run, 1, 1, "/tmp", false},
      {{"--directory", "-j"}, Run, 1, 1, "-j", false},  // a value, not an option
      {{"--user-config"}, Run, 1, 1, "", true},
      {{"-j2", "-j3"}, Run, 3, 1, "", false},  // the last one counts
      {{"--"}, Run, 1, 1, "", false},
  };
  for (const OptionCase& c : cases) {
    // The checks in the loop are EXPECTs, which let it go on after a failure; the trace names the
    // row, so one run reports all the rows that are wrong.
    SCOPED_TRACE(joined(c.args));
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.jobs, c.jobs);
    EXPECT_EQ(line.scale, c.scale);
    EXPECT_EQ(line.directory, c.directory);
    EXPECT_EQ(line.userConfig, c.userConfig);
    // An accepted line must leave no refusal text behind, whichever action it chose.
    EXPECT_EQ(line.error, "");
  }
}

// A row for a refused command line; the table of options that need --compile uses it too. The
// error is compared whole, so a change of wording in the parser has to be made in these tables as
// well.
struct RefusedCase {
  std::vector<std::string> args;
  const char* error;
};

// The message names the option as it was typed, but without an attached value: "--bogus=1" is
// reported as '--bogus'. In "-hx" the -h is good and the x is not, so the message names '-x'. A
// refusal also wins over a request for help, as "--help --bogus" shows. The jobs value of twenty
// nines is larger than a 64-bit integer can hold and must be refused like 257, not wrapped or cut
// to something in range.
TEST(CommandLineTest, RefusalsNameWhatWasWrongOnOneLine) {
  const RefusedCase cases[] = {
      {{"--bogus"}, "bakeUI: unknown option '--bogus'; try --help"},
      {{"--bogus=1"}, "bakeUI: unknown option '--bogus'; try --help"},
      {{"-x"}, "bakeUI: unknown option '-x'; try --help"},
      {{"-hx"}, "bakeUI: unknown option '-x'; try --help"},
      {{"--help=yes"}, "bakeUI: option '--help' takes no value; try --help"},
      {{"--scale"}, "bakeUI: option '--scale' needs a value; try --help"},
      {{"-C"}, "bakeUI: option '-C' needs a value; try --help"},
      {{"--directory"}, "bakeUI: option '--directory' needs a value; try --help"},
      {{"-C", ""}, "bakeUI: bad value '' for -C (a directory); try --help"},
      {{"--scale=0"}, "bakeUI: bad value '0' for --scale (a whole number from 1 to 8); try --help"},
      {{"--scale=9"}, "bakeUI: bad value '9' for --scale (a whole number from 1 to 8); try --help"},
      {{"--scale", "2x"},
       "bakeUI: bad value '2x' for --scale (a whole number from 1 to 8); try --help"},
      {{"--scale", "-1"},
       "bakeUI: bad value '-1' for --scale (a whole number from 1 to 8); try --help"},
      {{"--scale", " 2"},
       "bakeUI: bad value ' 2' for --scale (a whole number from 1 to 8); try --help"},
      {{"-j0"}, "bakeUI: bad value '0' for -j (a whole number from 1 to 256); try --help"},
      {{"-jx"}, "bakeUI: bad value 'x' for -j (a whole number from 1 to 256); try --help"},
      {{"--jobs=257"},
       "bakeUI: bad value '257' for --jobs (a whole number from 1 to 256); try --help"},
      {{"--jobs=99999999999999999999"},
       "bakeUI: bad value '99999999999999999999' for --jobs (a whole number from 1 to 256); "
       "try --help"},
      {{"--jobs="}, "bakeUI: bad value '' for --jobs (a whole number from 1 to 256); try --help"},
      {{"-j", "x"}, "bakeUI: bad value 'x' for -j (a whole number from 1 to 256); try --help"},
      {{"-j", ""}, "bakeUI: bad value '' for -j (a whole number from 1 to 256); try --help"},
      {{"levels"}, "bakeUI: unexpected argument 'levels'; try --help"},
      {{"--", "-j"}, "bakeUI: unexpected argument '-j'; try --help"},
      {{"--help", "--bogus"}, "bakeUI: unknown option '--bogus'; try --help"},
      {{"-C", "a", "--user-config"},
       "bakeUI: --directory and --user-config name two start directories; try --help"},
      {{"--profile"}, "bakeUI: option '--profile' needs a value; try --help"},
      {{"--profile="},
       "bakeUI: bad value '' for --profile (a section of profiles.ini); try --help"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, CommandLineAction::Refuse);
    EXPECT_EQ(line.error, c.error);
  }
}

// getopt_long may reorder the argv it is given, moving plain words behind the options, so the
// parser has to work on its own copy of the arguments.
TEST(CommandLineTest, ParsingLeavesTheCallersArgumentsAlone) {
  const std::vector<std::string> args = {"bakeUI", "-j", "3", "--scale=2"};
  const std::vector<std::string> before = args;
  parseCommandLine(args);
  EXPECT_EQ(args, before);
  // An empty list has not even a program name at args[0]; it must still give Run, not read past
  // the end.
  EXPECT_EQ(parseCommandLine({}).action, CommandLineAction::Run);
}

TEST(CommandLineTest, VersionAndUsageTexts) {
  const std::string version = versionText();
  // Compares the whole first line, so nothing may follow the version number on it.
  EXPECT_EQ(version.substr(0, version.find('\n')), std::string("bakeUI ") + BAKEUI_VERSION);
  for (const char* line :
       {"\nCopyright (C) 2026 the bakeUI authors.\n", "\nLicense MIT: ",
        "\nThere is NO WARRANTY, to the extent permitted by law.\n", "CC BY-SA 4.0"}) {
    EXPECT_NE(version.find(line), std::string::npos) << line;
  }
  const std::string usage = usageText();
  for (const char* part :
       {"--jobs",    "-j",          "--scale",    "--directory", "-C",     "--user-config",
        "--help",    "--version",   "bakeUI.ini", "FS.ini",      "F1",     "F5",
        "F6",        "F9",          "F10",        "F12",         "Ctrl+C", "Escape",
        "--profile", "profiles.ini"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  // Each exit status the manual page lists.
  EXPECT_NE(usage.find("1 when any failed, 2 on\n                       misuse"),
            std::string::npos);
  // Every line fits a standard terminal.
  size_t start = 0;
  // Walks the text line by line, from start to the next newline. The ASSERT demands that the last
  // line ends in a newline too; without it, end would be npos, end + 1 would wrap to 0 and the
  // loop would start over for ever. A newline 80 bytes after start passes, one 81 bytes after it
  // fails.
  while (start < usage.size()) {
    const size_t end = usage.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
    start = end + 1;
  }
}

// The keys --help lists are the F1 page's, the output view's Home, End and Tab among them.
TEST(CommandLineTest, HelpListsEveryKeyOfTheKeyList) {
  const std::string usage = usageText();
  for (const KeyListLine& line : keyListLines()) {
    // An entry with empty keys is a heading, expected as a line of its own with a colon. For the
    // others, the two blanks after the keys stop a short name from matching a longer one: "F1" is
    // not found in the line for "F10".
    const std::string wanted = line.keys[0] == '\0' ? std::string("\n") + line.what + ":\n"
                                                    : std::string("\n  ") + line.keys + "  ";
    EXPECT_NE(usage.find(wanted), std::string::npos) << wanted;
  }
  // Written out here because the loop above takes its expectations from the key list itself: if
  // these entries were dropped from both the list and the help, it would still pass.
  for (const char* key : {"\n  Home, End  ", "\n  Tab, Shift+Tab  "}) {
    EXPECT_NE(usage.find(key), std::string::npos) << key;
  }
}

TEST(CommandLineTest, InfoTextThatCannotBeWrittenFails) {
  // On Linux, /dev/full can be opened, but writes to it fail with ENOSPC. As stdio buffers output,
  // the error may first show when the buffer is flushed, so printInfoText has to find it before it
  // returns; the fclose below comes too late to change the status.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Capturing starts after the ASSERT, since a failed ASSERT leaves the test at once and would
  // leave standard error captured.
  testing::internal::CaptureStderr();
  const int status = printInfoText(full, usageText());
  const std::string said = testing::internal::GetCapturedStderr();
  std::fclose(full);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said, std::string("bakeUI: write error: ") + std::strerror(ENOSPC) + "\n");

  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(printInfoText(file, versionText()), 0);
  std::rewind(file);
  // One byte more than expected is asked for, then the string is cut to what fread delivered.
  // Surplus output thus makes the string too long and the comparison fail, instead of going
  // unread.
  std::string read(versionText().size() + 1, '\0');
  read.resize(std::fread(read.data(), 1, read.size(), file));
  std::fclose(file);
  EXPECT_EQ(read, versionText());
}

TEST(CommandLineTest, UsableCoresIsAtLeastOne) {
  const int cores = usableCores();
  EXPECT_GE(cores, 1);
  // A bare -j puts this number into jobs, so it must stay in the range that a typed value is held
  // to, even on a machine with more cores than maxJobs.
  EXPECT_LE(cores, maxJobs);
}

// With --compile one plain word is accepted as the prefix, before or after other options; a second
// one is refused, and so is a plain word without --compile. In "--compile all -j levels/" the word
// after -j becomes the prefix and -j counts as bare, though "-j x" without --compile is refused as
// a bad number.
TEST(CommandLineTest, CompileTakesWhichAndAnOptionalPrefix) {
  const struct {
    std::vector<std::string> args;
    CompileChoice choice;
    std::string prefix;
    bool prefixGiven;
    int jobs;
  } cases[] = {
      {{"--compile", "outdated"}, CompileChoice::Outdated, "", false, 1},
      {{"--compile=all", "levels/holes/"}, CompileChoice::All, "levels/holes/", true, 1},
      {{"--compile", "all", "-j", "4", "levels/"}, CompileChoice::All, "levels/", true, 4},
      {{"--compile", "all", "-j", "levels/"}, CompileChoice::All, "levels/", true, usableCores()},
      {{"-C", "/tmp", "--compile", "outdated", "x"}, CompileChoice::Outdated, "x", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const CommandLine line = parse(c.args);
    // When a row is refused by mistake, the streamed error tells why, which the differing action
    // alone would not.
    EXPECT_EQ(line.action, CommandLineAction::Compile) << line.error;
    EXPECT_EQ(line.compile, c.choice);
    EXPECT_EQ(line.prefix, c.prefix);
    EXPECT_EQ(line.prefixGiven, c.prefixGiven);
    EXPECT_EQ(line.jobs, c.jobs);
  }
  EXPECT_EQ(parse({"--compile", "some"}).error,
            "bakeUI: bad value 'some' for --compile (outdated or all); try --help");
  EXPECT_EQ(parse({"--compile"}).error, "bakeUI: option '--compile' needs a value; try --help");
  EXPECT_EQ(parse({"--compile", "all", "a/", "b/"}).error,
            "bakeUI: unexpected argument 'b/'; try --help");
  EXPECT_EQ(parse({"levels/"}).error, "bakeUI: unexpected argument 'levels/'; try --help");
}

TEST(CommandLineTest, OptionsForACompileWithoutAWindow) {
  // These options are accepted on either side of --compile, so whether they are allowed can be
  // decided only when all arguments have been read. In "--compiler-dir=-j" everything after the
  // equals sign is the value, even though it looks like an option.
  const struct {
    std::vector<std::string> args;
    bool dryRun, warningsAsErrors, upgradeGoalRadii;
    const char* compilerDir;
    const char* levelDir;
  } cases[] = {
      {{"--compile", "all"}, false, false, false, "", ""},
      {{"--dry-run", "--compile", "all"}, true, false, false, "", ""},
      {{"--compile", "all", "--warnings-as-errors"}, false, true, false, "", ""},
      {{"--upgrade-goal-radii", "--compile=outdated", "x/"}, false, false, true, "", ""},
      {{"--compiler-dir", "/opt/game", "--level-dir=levels", "--compile", "all"},
       false,
       false,
       false,
       "/opt/game",
       "levels"},
      {{"--compiler-dir=-j", "--compile", "all"}, false, false, false, "-j", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, CommandLineAction::Compile) << line.error;
    EXPECT_EQ(line.dryRun, c.dryRun);
    EXPECT_EQ(line.warningsAsErrors, c.warningsAsErrors);
    EXPECT_EQ(line.upgradeGoalRadii, c.upgradeGoalRadii);
    EXPECT_EQ(line.compilerDir, c.compilerDir);
    EXPECT_EQ(line.levelDir, c.levelDir);
  }
  // Asking for help does not excuse an option that needs --compile. Empty directories are refused
  // rather than stored, because an empty compilerDir or levelDir means that the option was not
  // given.
  const RefusedCase refused[] = {
      {{"--dry-run"}, "bakeUI: option '--dry-run' works only with --compile; try --help"},
      {{"-j", "2", "--warnings-as-errors"},
       "bakeUI: option '--warnings-as-errors' works only with --compile; try --help"},
      {{"--help", "--upgrade-goal-radii"},
       "bakeUI: option '--upgrade-goal-radii' works only with --compile; try --help"},
      {{"--level-dir", "levels/"},
       "bakeUI: option '--level-dir' works only with --compile; try --help"},
      {{"--compiler-dir"}, "bakeUI: option '--compiler-dir' needs a value; try --help"},
      {{"--compiler-dir=", "--compile", "all"},
       "bakeUI: bad value '' for --compiler-dir (a directory); try --help"},
      {{"--level-dir", "", "--compile", "all"},
       "bakeUI: bad value '' for --level-dir (a directory); try --help"},
      {{"--dry-run=yes", "--compile", "all"},
       "bakeUI: option '--dry-run' takes no value; try --help"},
  };
  for (const RefusedCase& c : refused) {
    SCOPED_TRACE(joined(c.args));
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, CommandLineAction::Refuse);
    EXPECT_EQ(line.error, c.error);
  }
  const std::string usage = usageText();
  for (const char* part : {"--dry-run", "--warnings-as-errors", "--compiler-dir=DIR",
                           "--level-dir=DIR", "--upgrade-goal-radii", "128 + N"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
}

// A profile's jobs give way to -j, however -j was written; without -j they stand.
TEST(CommandLineTest, ProfileIsNamedAndJobsGivenAreMarked) {
  // The "-j1" row is why jobsGiven exists: jobs is 1 there, the same as the default, so the number
  // alone could not tell a profile to give way.
  const struct {
    std::vector<std::string> args;
    bool jobsGiven;
    const char* profile;
    CommandLineAction action;
  } cases[] = {
      {{}, false, "", CommandLineAction::Run},
      {{"--profile", "debug"}, false, "debug", CommandLineAction::Run},
      {{"--profile=my debug", "-j1"}, true, "my debug", CommandLineAction::Run},
      {{"-j", "--profile", "x"}, true, "x", CommandLineAction::Run},
      {{"--jobs=2", "--compile", "all", "--profile", "ci"}, true, "ci", CommandLineAction::Compile},
      {{"--profile", "ci", "--compile", "all", "levels/"}, false, "ci", CommandLineAction::Compile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(joined(c.args));
    const CommandLine line = parse(c.args);
    EXPECT_EQ(line.action, c.action) << line.error;
    // The action check has already reported a refusal; comparing the other fields of a refused
    // line would add just noise.
    if (line.action == CommandLineAction::Refuse) continue;
    EXPECT_EQ(line.jobsGiven, c.jobsGiven);
    EXPECT_EQ(line.profile, c.profile);
  }
}
