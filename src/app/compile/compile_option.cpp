#include "app/compile/compile_option.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/active_profile.h"
#include "app/compile/compile_runner.h"
#include "app/compile/map_compiler.h"
#include "app/compile/problem_list.h"
#include "app/start/settings.h"
#include "browser/level_scan.h"
#include "browser/level_sets.h"
#include "mapfile/goal_radius.h"
#include "mapfile/level_files.h"
#include "mapfile/safe_replace.h"
#include "platform/files/held_dir.h"
#include "platform/files/path_helpers.h"
#include "platform/files/path_parts.h"
#include "platform/process/clean_end.h"
#include "platform/screen/text_screen.h"
#include "text/escaped_text.h"

static constexpr int usageStatus = 2;

// What a run asked for, and what it met besides its compiles.
struct HeadlessRun {
  unsigned jobs = 1;
  CompileSteps steps;  // the profile's
  bool upgrade = false;
  std::vector<std::string> oldRadii;       // left as they were
  std::vector<std::string> upgraded;       // with their backups
  std::vector<std::string> upgradeFailed;  // "levels/a.map (why)"
  int writeError = 0;  // why the first of bakeUI's own lines could not be written (an errno)
};

// Control bytes escaped, so that no map name can act on a terminal or forge a line; false when
// the line could not be written whole.
static bool say(FILE* stream, const std::string& line) {
  const std::string text = escapeControlBytes(line) + "\n";
  errno = 0;
  // Flushed: in order with the compiler's own lines on standard error.
  return std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0;
}

// A line on standard output; a write that fails ends the run.
static void tell(HeadlessRun& run, const std::string& line) {
  if (run.writeError == 0 && !say(stdout, line)) run.writeError = errno != 0 ? errno : EIO;
}

static bool stopped(const HeadlessRun& run) {
  return notedEndingSignal() != 0 || run.writeError != 0;
}

// The runner's look for a stop: a signal, or a line of ours that standard output refused.
static StopRequest headlessStop(StopWhile) {
  return notedEndingSignal() != 0 || std::ferror(stdout) ? StopRequest::Stop : StopRequest::None;
}

static std::string countText(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

static std::string listText(const std::vector<std::string>& items) {
  std::string text;
  for (size_t i = 0; i < items.size(); ++i) text += (i > 0 ? ", " : "") + items[i];
  return text;
}

static std::string signalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

// The batch's problem list, as F5 shows it, before the summary.
static void printProblems(HeadlessRun& run, const CompileRecords& records) {
  if (!batchHadProblems(records)) return;
  tell(run, "Problems:");
  for (const Problem& problem : batchProblems(records, size_t(textColumns))) {
    tell(run, "  " + problem.text);
  }
}

static bool anyNotDeployed(const CompileRecords& records) {
  return std::any_of(records.begin(), records.end(),
                     [](const CompileRecord& record) { return !record.deployFailure.empty(); });
}

// "levels/a.map", "levels/b.map: exit status 1", "levels/c.map: 2 warnings".
static std::string compileLine(const CompileRecord& record) {
  if (compileFailed(record)) return record.mapPath + ": " + compileEndText(record);
  if (!record.deployFailure.empty())
    return record.mapPath + ": not deployed (" + record.deployFailure + ")";
  if (record.warnings > 0)
    return record.mapPath + ": " + countText(record.warnings, "warning", "warnings");
  return record.mapPath;
}

static std::string unwalkedLine(const UnwalkedDir& dir) {
  if (dir.error == 0) {
    return dir.path + ": not walked, more than " + std::to_string(treeDepthWalked) +
           " directories down";
  }
  return dir.path + ": cannot be read (" + std::strerror(dir.error) + ")";
}

static size_t stoppedCompiles(const CompileRecords& records) {
  size_t count = 0;
  for (const CompileRecord& record : records) count += record.run.end == RunEnd::Stopped ? 1 : 0;
  return count;
}

// What went wrong, for the summary: "1 stopped", "2 failed", "1 printed warnings", ...
static std::vector<std::string> problemCounts(const CompileRecords& records, const HeadlessRun& run,
                                              size_t unwalked) {
  const size_t halted = stoppedCompiles(records), failed = failedCompiles(records) - halted;
  std::vector<std::string> problems;
  if (halted > 0) problems.push_back(std::to_string(halted) + " stopped");
  if (failed > 0) problems.push_back(std::to_string(failed) + " failed");
  if (warnedCompiles(records) > 0)
    problems.push_back(std::to_string(warnedCompiles(records)) + " printed warnings");
  if (!run.upgradeFailed.empty())
    problems.push_back(countText(run.upgradeFailed.size(), "goal radius upgrade failed",
                                 "goal radius upgrades failed"));
  if (unwalked > 0)
    problems.push_back(countText(unwalked, "directory not read", "directories not read"));
  return problems;
}

static std::string summaryLine(const CompileRecords& records, size_t planned,
                               const HeadlessRun& run, size_t unwalked, int signal) {
  const std::vector<std::string> problems = problemCounts(records, run, unwalked);
  std::string line;
  if (signal != 0) {
    line = "Stopped by " + signalName(signal) + " after " + std::to_string(records.size()) +
           " of " + countText(planned, "level", "levels");
    if (!problems.empty()) line += ": " + listText(problems);
  } else {
    line = "Compiled " + countText(records.size(), "level", "levels") + ": ";
    if (!problems.empty())
      line += listText(problems);
    else
      line += records.empty() ? "nothing to compile" : "all succeeded";
  }
  if (!run.oldRadii.empty())
    line += "; old goal radius left as it was in " + listText(run.oldRadii);
  if (!run.upgraded.empty()) line += "; old goal radius upgraded in " + listText(run.upgraded);
  if (!run.upgradeFailed.empty())
    line += "; goal radius upgrade failed in " + listText(run.upgradeFailed);
  return line;
}

// The headless listener: a line on standard output for each compile as its row is finished,
// and what became of each old goal radius.
struct CompilePrinter : CompileListener {
  HeadlessRun& run;
  explicit CompilePrinter(HeadlessRun& headless) : run(headless) {}
  void compileEnded(const PlannedCompile&, const CompileRecord& record) override {
    tell(run, compileLine(record));
  }
  void goalRadiusLeft(const PlannedCompile& map) override { run.oldRadii.push_back(map.mapPath); }
  void goalRadiusUpgraded(const PlannedCompile& map, UpgradeResult result) override {
    if (upgradeFailed(result)) {
      run.upgradeFailed.push_back(map.mapPath + " (" + upgradeFailureText(result) + ")");
    } else if (result == UpgradeResult::Upgraded) {
      run.upgraded.push_back(map.mapPath);
    }
  }
};

// Up to jobs compiles at once, reported in list order; the compilers' output goes to standard
// error, and no question is asked. A stop (a signal, a line that could not be written) ends
// the compiles under way as Ctrl+C does and starts no more.
static CompileRecords compileAll(const std::vector<std::string>& maps, HeadlessRun& run) {
  CompilePlan plan;
  plan.jobs = run.jobs;
  plan.steps = run.steps;
  plan.askGoalRadius = false;
  plan.upgradeUnasked = run.upgrade;
  plan.copyTarget = 2;
  plan.takeStop = headlessStop;
  plan.maps.reserve(maps.size());
  for (const std::string& path : maps) plan.maps.push_back({path, lastName(path), nullptr, 0});
  CompileSession session;
  CompilePrinter printer(run);
  runCompilePlan(plan, session, printer);
  return std::move(session.records);
}

static std::string dryRunReason(const std::string& map, bool upgrade) {
  std::string why = !fileExists(compiledPathOf(map)) ? "never compiled"
                    : levelNeedsCompile(map)         ? "outdated"
                                                     : "up to date (all)";
  if (hasOldGoalRadius(map)) why += upgrade ? "; old goal radius to upgrade" : "; old goal radius";
  return why;
}

// Each map that would be compiled and why; nothing is compiled or written.
static void tellDryRun(const std::vector<std::string>& maps, HeadlessRun& run, size_t unwalked) {
  for (const std::string& map : maps) {
    if (stopped(run)) return;
    tell(run, map + ": " + dryRunReason(map, run.upgrade));
  }
  std::string line = "Would compile " + countText(maps.size(), "level", "levels");
  if (unwalked > 0) {
    line += ": " + countText(unwalked, "directory not read", "directories not read");
  } else if (maps.empty()) {
    line += ": nothing to compile";
  }
  tell(run, line);
}

// The start directory's settings, each directory given on the command line in place of its
// own; with both given, no settings file is read at all (so none can be refused).
static Settings settingsFor(const CommandLine& options, std::string& refusal) {
  Settings settings;
  if (options.compilerDir.empty() || options.levelDir.empty()) {
    settings = readSettings(holdDirectory(".").fd, refusal);
  }
  if (!options.compilerDir.empty()) settings.compilerDir = options.compilerDir;
  if (!options.levelDir.empty()) {
    settings.levelDir = options.levelDir;
    // A directory, where bakeUI.ini's line is a prefix: "levels" means levels/, not levels*.
    if (settings.levelDir.find_last_of("/\\") != settings.levelDir.size() - 1)
      settings.levelDir += "/";
  }
  return settings;
}

static bool isDirectory(const std::string& dir) {
  FileStatus info;
  return dir.empty() ||
         (statAt(holdDirectory(""), dir, info, true) && info.kind == FileKind::Directory);
}

static int exitStatus(const CompileRecords& records, const HeadlessRun& run, size_t unwalked,
                      bool warningsAsErrors, int signal) {
  if (signal != 0) return 128 + signal;
  if (run.writeError != 0) return 1;
  const bool failed = failedCompiles(records) > 0 || anyNotDeployed(records) || unwalked > 0 ||
                      !run.upgradeFailed.empty();
  return failed || (warningsAsErrors && warnedCompiles(records) > 0) ? 1 : 0;
}

// The profile --profile names, or the first; what profiles.ini could not give is told and left
// out. False when the profile named is not there.
static bool readCompileProfile(const CommandLine& options, Profiles& profiles) {
  profiles = readProfiles(holdDirectory(".").fd);
  if (!profiles.problem.empty()) say(stderr, "bakeUI: " + profiles.problem);
  if (options.profile.empty() || chooseProfile(profiles, options.profile)) return true;
  say(stderr,
      "bakeUI: " + std::string(profilesFileName) + " has no profile [" + options.profile + "]");
  return false;
}

int runCompileOption(const CommandLine& options) {
  Profiles profiles;
  if (!readCompileProfile(options, profiles)) return usageStatus;
  const Profile* profile = activeProfile(profiles);
  std::string refusal;
  const Settings settings = settingsFor(options, refusal);
  // What another user planted names their compiler: nothing runs, not even the defaults'.
  if (!refusal.empty()) {
    say(stderr, "bakeUI: " + workingDirectory() + "/" + refusal);
    return usageStatus;
  }
  if (!enterCompilerDir(settings)) {
    const std::string from = options.compilerDir.empty() ? "bakeUI.ini of the start directory; "
                                                           "start bakeUI there once to set it up"
                                                         : "--compiler-dir";
    say(stderr,
        "bakeUI: no " + compilerProgram + " in '" + settings.compilerDir + "' (" + from + ")");
    return usageStatus;
  }
  const std::string prefix = options.prefixGiven ? options.prefix : settings.levelDir;
  const std::string dir = filterDirOf(prefix);
  if (!isDirectory(dir)) {
    say(stderr, "bakeUI: --compile: no directory '" + dir + "' in the compiler directory '" +
                    workingDirectory() + "'");
    return usageStatus;
  }
  std::vector<UnwalkedDir> unwalked;
  const std::vector<std::string> maps = mapsUnder(
      dir, prefix.substr(dir.size()), options.compile == CompileChoice::Outdated, &unwalked);
  HeadlessRun run;
  run.jobs = jobsOf(profile, options.jobsGiven ? unsigned(options.jobs) : 0);
  run.steps = stepsOf(profile);
  run.upgrade = options.upgradeGoalRadii;
  for (const UnwalkedDir& left : unwalked) tell(run, unwalkedLine(left));
  CompileRecords records;
  if (options.dryRun) {
    tellDryRun(maps, run, unwalked.size());
  } else {
    records = compileAll(maps, run);
  }
  const int signal = notedEndingSignal();  // once: the summary and the status tell the same
  if (!options.dryRun) {
    printProblems(run, records);
    tell(run, summaryLine(records, maps.size(), run, unwalked.size(), signal));
  }
  if (run.writeError != 0) {
    say(stderr,
        std::string("bakeUI: cannot write to standard output: ") + std::strerror(run.writeError));
  }
  return exitStatus(records, run, unwalked.size(), options.warningsAsErrors, signal);
}
