#include "app/compile/compile_option.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/compile/compile_queue.h"
#include "app/compile/compiling.h"
#include "app/compile/map_compiler.h"
#include "app/start/settings.h"
#include "browser/level_scan.h"
#include "browser/level_sets.h"
#include "mapfile/goal_radius.h"

static constexpr int usageStatus = 2;
static constexpr int waitMs = 1000;

static void say(FILE* stream, const std::string& line) {
  std::fputs((line + "\n").c_str(), stream);
  std::fflush(stream);  // in order with the compiler's own lines on standard error
}

static std::string warningsText(size_t count) {
  return std::to_string(count) + (count == 1 ? " warning" : " warnings");
}

// "levels/a.map", "levels/b.map: exit status 1", "levels/c.map: 2 warnings".
static std::string compileLine(const CompileRecord& record) {
  if (compileFailed(record)) return record.mapPath + ": " + compileEndText(record);
  if (record.warnings > 0) return record.mapPath + ": " + warningsText(record.warnings);
  return record.mapPath;
}

static std::string summaryLine(const CompileRecords& records,
                               const std::vector<std::string>& oldRadii) {
  const size_t failed = failedCompiles(records), warned = warnedCompiles(records);
  std::string line = "Compiled " + std::to_string(records.size()) +
                     (records.size() == 1 ? " level: " : " levels: ");
  if (failed == 0 && warned == 0) line += records.empty() ? "nothing to compile" : "all succeeded";
  if (failed > 0) line += std::to_string(failed) + " failed";
  if (warned > 0)
    line += std::string(failed > 0 ? ", " : "") + std::to_string(warned) + " printed warnings";
  if (!oldRadii.empty()) {
    line += "; old goal radius left as it was in ";
    for (size_t i = 0; i < oldRadii.size(); ++i) line += (i > 0 ? ", " : "") + oldRadii[i];
  }
  return line;
}

// Up to jobs compiles at once, started and reported in list order; the compilers' output goes
// to standard error.
static CompileRecords compileAll(const std::vector<std::string>& maps, unsigned jobs,
                                 std::vector<std::string>& oldRadii) {
  CompileRecords done;
  CompilesUnderWay underWay;
  size_t next = 0;
  while (next < maps.size() || !underWay.empty()) {
    serviceUnderWay(underWay);
    if (next < maps.size() && stillRunning(underWay) < jobs) {
      if (hasOldGoalRadius(maps[next])) oldRadii.push_back(maps[next]);  // never asked here
      underWay.push_back(startCompile(maps[next++], 2));
      continue;
    }
    while (oldestEnded(underWay)) {
      done.push_back(finishOldest(underWay));
      say(stdout, compileLine(done.back()));
    }
    waitForUnderWay(underWay, waitMs);
  }
  return done;
}

int runCompileOption(const CommandLine& options) {
  const Settings settings = readSettings();
  if (!enterCompilerDir(settings)) {
    say(stderr, "bakeUI: no " + compilerProgram + " in '" + settings.compilerDir +
                    "' (bakeUI.ini of the start directory); start bakeUI there once to set it up");
    return usageStatus;
  }
  const std::string prefix = options.prefixGiven ? options.prefix : settings.levelDir;
  const std::string dir = filterDirOf(prefix);
  const std::vector<std::string> maps =
      mapsUnder(dir, prefix.substr(dir.size()), options.compile == CompileChoice::Outdated);
  std::vector<std::string> oldRadii;
  const CompileRecords records = compileAll(maps, unsigned(options.jobs), oldRadii);
  say(stdout, summaryLine(records, oldRadii));
  return failedCompiles(records) == 0 ? 0 : 1;
}
