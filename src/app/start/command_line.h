// The program's options: parsed and checked here, acted on where each one belongs.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

enum class CommandLineAction { Run, ShowHelp, ShowVersion, Refuse, Compile };

// --compile: which levels a run without a window compiles.
enum class CompileChoice { Outdated, All };

inline constexpr int maxJobs = 256;
inline constexpr int maxScale = 8;

struct CommandLine {
  CommandLineAction action = CommandLineAction::Run;
  int jobs = 1;             // compiles a batch runs at once; -j alone: the usable cores
  bool jobsGiven = false;   // -j wins over a profile's jobs
  int scale = 1;            // whole factor the 800 x 600 window is drawn at
  std::string directory;    // -C: start as if started here; empty: where the process started
  bool userConfig = false;  // --user-config: start in $XDG_CONFIG_HOME/bakeUI
  CompileChoice compile = CompileChoice::Outdated;  // Compile: which levels
  std::string prefix;  // Compile: the path prefix given; empty: the level directory
  bool prefixGiven = false;
  bool dryRun = false;            // Compile: tell what would be compiled and why, change nothing
  bool warningsAsErrors = false;  // Compile: a compile that printed warnings fails the run
  bool upgradeGoalRadii = false;  // Compile: upgrade old goal radii as a "y" would
  std::string compilerDir;        // Compile: in place of bakeUI.ini's; empty: not given
  std::string levelDir;           // Compile: in place of bakeUI.ini's; empty: not given
  std::string profile;  // --profile: the profiles.ini section to start with; empty: the first
  std::string error;    // Refuse: the one line for standard error, with "try --help"
};

// args[0] is the program's name; plain "bakeUI" gives the defaults and Run.
CommandLine parseCommandLine(const std::vector<std::string>& args);

std::string usageText();
std::string versionText();  // "bakeUI <version>", then the copyright and licence lines
// Writes a text --help or --version prints; the exit status: 1, with a line on standard error,
// when it could not all be written (a full disk, a closed pipe), else 0.
int printInfoText(std::FILE* out, const std::string& text);

// The cores this process may run on, at least 1 and at most maxJobs.
int usableCores();
