// Option parsing with the C library's getopt_long; values are checked here so that a bad one
// stops the program before a window opens.
#include "app/start/command_line.h"

#include <getopt.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "app/command_loop.h"
#include "app/key_list.h"
#include "app/key_text.h"
#include "platform/process/cpu_cores.h"

#ifndef BAKEUI_VERSION
#error "BAKEUI_VERSION comes from the project's version in CMake"
#endif

namespace {

// Codes for options that have no short letter. They start at 1000, above any char value, so in
// parseCommandLine's switch they cannot collide with a letter, ':' or '?'.
enum LongOnly {
  scaleOption = 1000,
  userConfigOption,
  compileOption,
  dryRunOption,
  warningsAsErrorsOption,
  upgradeGoalRadiiOption,
  compilerDirOption,
  levelDirOption,
  profileOption,
};

constexpr size_t helpWidth = 79;  // a terminal's 80 columns, the last one left free

// The ':' after the "+" makes getopt_long answer a missing value with ':' instead of '?', which is
// how parseCommandLine tells the two errors apart. "j::" takes only an attached value, as in -j4;
// "C:" takes the next argument too.
const char* const shortOptions = "+:hVj::C:";  // "+": no reordering, so -j may look ahead

// With a null flag getopt_long returns the last field, so --jobs and -j meet in the same case of
// the switch. The row of zeros ends the table and must stay last.
const option longOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"jobs", optional_argument, nullptr, 'j'},
    {"scale", required_argument, nullptr, scaleOption},
    {"directory", required_argument, nullptr, 'C'},
    {"user-config", no_argument, nullptr, userConfigOption},
    {"compile", required_argument, nullptr, compileOption},
    {"dry-run", no_argument, nullptr, dryRunOption},
    {"warnings-as-errors", no_argument, nullptr, warningsAsErrorsOption},
    {"upgrade-goal-radii", no_argument, nullptr, upgradeGoalRadiiOption},
    {"compiler-dir", required_argument, nullptr, compilerDirOption},
    {"level-dir", required_argument, nullptr, levelDirOption},
    {"profile", required_argument, nullptr, profileOption},
    {nullptr, 0, nullptr, 0},
};

// A whole number from 1 to most, nothing before or after it.
bool parseCount(const char* text, int most, int& value) {
  const std::string digits = text;
  // Checked first because from_chars takes a minus sign and stops without an error at a letter:
  // "-4" and "4x" end here. Leading zeros pass, so "08" is 8.
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  int parsed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
  // Too many digits for an int come back as an error, not as a wrapped number. value is written
  // only on success, so a refused text leaves the caller's number alone.
  if (error != std::errc() || end != digits.data() + digits.size()) return false;
  if (parsed < 1 || parsed > most) return false;
  value = parsed;
  return true;
}

// The option as the user wrote it: "--scale" for "--scale=x", "-j" inside "-vj".
std::string optionAsTyped(const std::string& argument, int shortName) {
  // A long-only code such as scaleOption does not fit a char, but it never reaches the cast below,
  // since its argument starts with "--".
  if (argument.rfind("--", 0) == 0) return argument.substr(0, argument.find('='));
  return std::string("-") + char(shortName);
}

// Starts from a fresh CommandLine, so nothing parsed before the error reaches the caller. The
// message has no line feed; main adds it when printing.
CommandLine refuse(const std::string& reason) {
  CommandLine refused;
  refused.action = CommandLineAction::Refuse;
  refused.error = "bakeUI: " + reason + "; try --help";
  return refused;
}

// For --scale=9 the whole message is: bakeUI: bad value '9' for --scale (a whole number from 1 to
// 8); try --help
CommandLine badValue(const std::string& option, const char* value, const char* wanted) {
  return refuse("bad value '" + std::string(value) + "' for " + option + " (" + wanted + ")");
}

// The first option given that only a run of --compile takes; empty when none was.
std::string compileOnlyOption(const CommandLine& line) {
  // The order of these checks decides which option is named, not the order typed: "--level-dir=x
  // --dry-run" names --dry-run. An empty directory can mean "not given" because parseCommandLine
  // refuses empty values.
  if (line.dryRun) return "--dry-run";
  if (line.warningsAsErrors) return "--warnings-as-errors";
  if (line.upgradeGoalRadii) return "--upgrade-goal-radii";
  if (!line.compilerDir.empty()) return "--compiler-dir";
  if (!line.levelDir.empty()) return "--level-dir";
  return "";
}

}  // namespace

// Keeps the core count within 1 to maxJobs, so that a bare -j gives a number that -j N would
// accept too.
int usableCores() {
  const int cores = coresAvailable();
  if (cores < 1) return 1;
  return cores < maxJobs ? cores : maxJobs;
}

// Reads the options in one pass and judges their combinations afterwards, so those checks do not
// depend on the order typed. The first error returns at once through refuse. getopt_long keeps its
// state in global variables, so two calls must not overlap.
CommandLine parseCommandLine(const std::vector<std::string>& args) {
  // getopt_long wants writable C strings; the caller's strings stay as they are.
  std::vector<std::string> copies = args.empty() ? std::vector<std::string>{"bakeUI"} : args;
  // These pointers, and optarg later, point into copies, which therefore must not grow or be
  // reassigned while parsing. The closing null stands at argv[argc], as in main's own argv.
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = int(copies.size());

  CommandLine result;
  bool help = false;
  bool version = false;
  bool compiling = false;
  optind = 0;  // glibc's full reset, so every call parses afresh
  opterr = 0;  // the messages are ours, one line each
  for (;;) {
    // The argument getopt_long is about to read: without reordering, the one at optind.
    const int next = optind == 0 ? 1 : optind;
    // optind stays on a cluster until its last letter is read. For "-Vj 4" both calls see "-Vj"
    // here; the second returns 'j', which optionAsTyped turns into "-j". At the end of the
    // arguments there is nothing to read, hence the check against argc.
    const std::string current = next < argc ? argv[next] : "";
    const int code = getopt_long(argc, argv.data(), shortOptions, longOptions, nullptr);
    if (code == -1) break;
    const std::string typed = optionAsTyped(current, code);
    switch (code) {
      case 'h':
        help = true;
        break;
      case 'V':
        version = true;
        break;
      case 'j': {
        const char* value = optarg;
        result.jobsGiven = true;
        // Only --compile takes a plain argument (its prefix), so otherwise one after a bare -j
        // can only be its value.
        const bool mayBeValue = optind < argc && argv[optind][0] != '-' &&
                                (!compiling || std::isdigit((unsigned char)argv[optind][0]));
        // Moving optind on keeps the value from being read again as a plain argument. "-j 4" gives
        // 4 jobs; after "--compile all", "-j maps/" leaves maps/ to be the prefix, while a prefix
        // that starts with a digit would be taken as the value.
        if (value == nullptr && mayBeValue) value = argv[optind++];
        if (value == nullptr) {
          result.jobs = usableCores();
        } else if (!parseCount(value, maxJobs, result.jobs)) {
          return badValue(typed, value, "a whole number from 1 to 256");
        }
        break;
      }
      case scaleOption:
        // The name is written out because getopt_long also accepts shortened ones: a bad --sc=9 is
        // reported as --scale.
        if (!parseCount(optarg, maxScale, result.scale)) {
          return badValue("--scale", optarg, "a whole number from 1 to 8");
        }
        break;
      case 'C':
        // An empty directory is refused because the check against --user-config below reads empty
        // as "not given".
        if (*optarg == '\0') return badValue(typed, optarg, "a directory");
        result.directory = optarg;
        break;
      case userConfigOption:
        result.userConfig = true;
        break;
      case compileOption:
        // Given twice, the last --compile wins. Its optional prefix is picked up only after the
        // loop.
        if (std::string(optarg) != "outdated" && std::string(optarg) != "all") {
          return badValue("--compile", optarg, "outdated or all");
        }
        compiling = true;
        result.compile =
            std::string(optarg) == "all" ? CompileChoice::All : CompileChoice::Outdated;
        break;
      case dryRunOption:
        result.dryRun = true;
        break;
      case warningsAsErrorsOption:
        result.warningsAsErrors = true;
        break;
      case upgradeGoalRadiiOption:
        result.upgradeGoalRadii = true;
        break;
      case compilerDirOption:
      case levelDirOption:
        if (*optarg == '\0') return badValue(typed, optarg, "a directory");
        (code == compilerDirOption ? result.compilerDir : result.levelDir) = optarg;
        break;
      case profileOption:
        if (*optarg == '\0') return badValue("--profile", optarg, "a section of profiles.ini");
        result.profile = optarg;
        break;
      case ':':
        // optopt holds the option that lacks its value: "-C" at the end of the line gives "option
        // '-C' needs a value".
        return refuse("option '" + optionAsTyped(current, optopt) + "' needs a value");
      default:
        // For a long option optopt tells two errors apart: it holds the option's code when a value
        // was given to one that takes none (--help=x) and is 0 when the name is unknown or
        // ambiguous.
        if (current.rfind("--", 0) == 0 && optopt != 0) {
          return refuse("option '" + optionAsTyped(current, optopt) + "' takes no value");
        }
        return refuse("unknown option '" + optionAsTyped(current, optopt) + "'");
    }
  }
  // Parsing stopped at the first plain argument, so options have to come before the prefix: in
  // "--compile all maps -h" the "-h" is left over and refused below.
  if (compiling && optind < argc) {
    result.prefix = argv[optind++];
    result.prefixGiven = true;
  }
  if (optind < argc) return refuse("unexpected argument '" + std::string(argv[optind]) + "'");
  if (!result.directory.empty() && result.userConfig) {
    return refuse("--directory and --user-config name two start directories");
  }
  // Asked only after the loop, so that "--dry-run --compile all" is accepted as well as the other
  // order.
  if (const std::string only = compileOnlyOption(result); !compiling && !only.empty()) {
    return refuse("option '" + only + "' works only with --compile");
  }
  // Help wins over version, and version over a compile. All checks come first, so "--help
  // --dry-run" is refused rather than answered with the help.
  if (help)
    result.action = CommandLineAction::ShowHelp;
  else if (version)
    result.action = CommandLineAction::ShowVersion;
  else if (compiling)
    result.action = CommandLineAction::Compile;
  return result;
}

// Returns what main uses as the exit status: 0 when the whole text got out, 1 when writing or
// flushing failed, so a script notices help or version text lost to a full disk.
int printInfoText(std::FILE* out, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
  // Buffered bytes meet a full device only at the flush.
  if (written && std::fflush(out) == 0 && !std::ferror(out)) return 0;
  std::fprintf(stderr, "bakeUI: write error: %s\n", std::strerror(errno));
  return 1;
}

std::string versionText() {
  // The neighbouring literals are joined before the + applies, so one string is appended after the
  // version. It ends in a line feed because printInfoText adds none.
  return std::string("bakeUI ") + BAKEUI_VERSION +
         "\n"
         "Copyright (C) 2026 the bakeUI authors.\n"
         "License MIT: <https://opensource.org/licenses/MIT>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n"
         "The screen font: the Ultimate Oldschool PC Font Pack by VileR, under CC BY-SA 4.0\n"
         "<https://creativecommons.org/licenses/by-sa/4.0/>.\n";
}

// Joins two fixed texts around the key list, which is wrapped to helpWidth; the fixed parts are
// wrapped by hand. The limits 256 and 8 are written out here and in parseCommandLine's messages,
// so a change to maxJobs or maxScale has to be carried into both.
std::string usageText() {
  // The keys' lines are the F1 page's, from the one key table.
  return R"(Usage: bakeUI [OPTION]...
  or:  bakeUI [OPTION]... --compile outdated|all [PREFIX]
Lists the .map levels under a path prefix, shows which are up to date and
compiles them with the game's map compiler bake.exe, in an 800 x 600 window.

  -j, --jobs[=N]       compile up to N levels of a batch at once (1 to 256,
                       default 1; -j alone: one per core)
      --scale=N        open the window N times as large (1 to 8, default 1)
  -C, --directory=DIR  start as if started in DIR
      --user-config    start in $XDG_CONFIG_HOME/bakeUI (~/.config/bakeUI),
                       made on first use; the menu entry starts bakeUI so
      --profile=NAME   start with the profile [NAME] of profiles.ini active
                       (default: its first), also for --compile
      --compile=WHICH  no window: compile the outdated (or all) levels under
                       PREFIX (default: the level directory) and its
                       subdirectories; one line per compile on standard
                       output, the compiler's output on standard error; exit
                       status 0 when all succeeded, 1 when any failed, 2 on
                       misuse or when no compiler is found, 128 + N when
                       stopped by signal N; a directory under PREFIX that
                       cannot be read fails the run
      --dry-run        with --compile: name each level it would compile and
                       why (never compiled, outdated, all); compile and
                       change nothing
      --warnings-as-errors
                       with --compile: exit status 1 when a compile printed
                       warnings
      --compiler-dir=DIR
      --level-dir=DIR  with --compile: the compiler directory (from the start
                       directory) or the level directory (from the compiler
                       directory) in place of bakeUI.ini's, which need not
                       exist
      --upgrade-goal-radii
                       with --compile: upgrade old goal radii without asking,
                       with their backups, as a "y" does
  -h, --help           show this help and leave
  -V, --version        show the version and leave

)" + keyListPlainText(keyListLines(), helpWidth) +
         R"(
bakeUI.ini (the compiler and level directories) and FS.ini (present: full
screen) are read from the start directory: the one bakeUI was started in, DIR,
or the --user-config directory. The first-run set-up writes bakeUI.ini there.
The compiler runs in the compiler directory as: bake.exe <map> data
play.ini, beside bakeUI.ini, holds the game's command for F7, one line:
program and arguments, double quotes grouping, {} the compiled level's full
path (added at the end when missing), e.g.: /usr/games/tiltworld --level {}
profiles.ini, beside bakeUI.ini, is optional: one [NAME] section a profile,
with any of options (words after data), jobs (a number or cores; -j wins),
deploy (a directory each successful compile is copied to), play (as play.ini;
{} the deployed copy when deploy is set) and edit (the editor's command, {}
the map's full path).
)";
}
