#include "app/compile/compile_option.h"

#include <cstdio>
#include <string>
#include <vector>

#include "app/compile/compile_runner.h"
#include "app/compile/map_compiler.h"
#include "app/start/settings.h"
#include "browser/level_scan.h"
#include "browser/level_sets.h"
#include "mapfile/safe_replace.h"
#include "platform/files/path_helpers.h"

static constexpr int usageStatus = 2;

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

// The headless listener: a line on standard output for each compile as its row is finished,
// and the maps whose old goal radius was left as it was.
struct CompilePrinter : CompileListener {
  std::vector<std::string> oldRadii;
  void compileEnded(const PlannedCompile&, const CompileRecord& record) override {
    say(stdout, compileLine(record));
  }
  void goalRadiusLeft(const PlannedCompile& map) override { oldRadii.push_back(map.mapPath); }
};

// Up to jobs compiles at once, reported in list order; the compilers' output goes to standard
// error, and no question is asked.
static CompileRecords compileAll(const std::vector<std::string>& maps, unsigned jobs,
                                 std::vector<std::string>& oldRadii) {
  CompilePlan plan;
  plan.jobs = jobs;
  plan.askGoalRadius = false;
  plan.copyTarget = 2;
  plan.maps.reserve(maps.size());
  for (const std::string& path : maps) plan.maps.push_back({path, lastName(path), nullptr, 0});
  CompileSession session;
  CompilePrinter printer;
  runCompilePlan(plan, session, printer);
  oldRadii = std::move(printer.oldRadii);
  return std::move(session.records);
}

int runCompileOption(const CommandLine& options) {
  std::string refusal;
  const Settings settings = readSettings(OpenDir(".").fd, refusal);
  // What another user planted names their compiler: nothing runs, not even the defaults'.
  if (!refusal.empty()) {
    say(stderr, "bakeUI: " + workingDirectory() + "/" + refusal);
    return usageStatus;
  }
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
