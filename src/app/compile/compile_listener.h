// Whoever follows a compile runner's batch: the window's progress line and page, the headless
// printer, a test. Each event is told once, in the order it happened.
#pragma once
#include <cstddef>
#include <string>

#include "app/compile/compile_plan.h"
#include "app/compile/compile_record.h"
#include "mapfile/goal_radius.h"

// The batch between two events, for a progress line.
struct RunnerProgress {
  const CompileRecord& awaited;  // the compile of the first row not finished yet
  size_t running = 0;            // compilers under way now
  size_t done = 0;               // compiles finished so far
  size_t planned = 0;            // compiles the batch holds
  unsigned jobs = 1;
};

struct CompileListener {
  virtual ~CompileListener() = default;
  // Its goal radius question is answered (and the map upgraded if so); its compiler starts next.
  virtual void compileStarting(const PlannedCompile&) {}
  virtual void compileStarted(const PlannedCompile&, const CompileRecord&) {}
  // The compile's latest output line has changed.
  virtual void compileOutput(const PlannedCompile&, const std::string& /*line*/) {}
  // Its run has ended and was judged; told in list order, whatever ended first.
  virtual void compileEnded(const PlannedCompile&, const CompileRecord&) {}
  // A map with an old goal radius, compiled as it is because the plan asks no question.
  virtual void goalRadiusLeft(const PlannedCompile&) {}
  // Its old goal radius upgraded unasked, as the plan says, before its compile; or why not.
  virtual void goalRadiusUpgraded(const PlannedCompile&, UpgradeResult) {}
  // Now and then while a compile runs: first once it has run a moment, then every so often.
  virtual void progress(const RunnerProgress&) {}
  // Now and then while a plan is made as it goes and no compile runs: the levels looked at and
  // the compiles planned so far.
  virtual void planning(size_t /*looked*/, size_t /*planned*/) {}
  // Every compile has ended, or the batch was stopped and what ran has ended.
  virtual void batchDone(const CompileSession&) {}
};
