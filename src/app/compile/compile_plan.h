// What a command asks the compile runner to do: its maps in list order, each reached by its
// name in a directory held open, and how the batch runs.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/stop_request.h"
#include "platform/files/held_dir.h"

struct PlannedCompile {
  std::string mapPath;  // what the compiler is given, and what the user reads
  std::string name;     // the map's name in dir
  // The directory the page showed, which the path must still lead to; none: the map's own
  // directory is held by its path as the compile starts.
  const HeldDir* dir = nullptr;
  uint32_t listIndex = 0;  // its row among the listed maps, 0 outside the list
};

// A map of a plan made as it goes, with the directory it is reached through (its dir), kept
// open until its compile is finished.
struct StreamedCompile {
  PlannedCompile map;
  std::shared_ptr<const HeldDir> dir;
};

// A plan made as its batch goes: each call adds the next maps in list order to maps, a few
// at a time, and counts the levels it looked at; keepGoing is asked now and then, and false
// from it ends the call. False once every map is planned.
using PlanMore = std::function<bool(std::vector<StreamedCompile>& maps, size_t& looked,
                                    const std::function<bool()>& keepGoing)>;

// A profile's steps around each compile.
struct CompileSteps {
  std::vector<std::string> options;  // after "data" on the compiler's command line
  std::string deployDir;             // where a successful compile's file is copied; empty: nowhere
};

struct CompilePlan {
  std::vector<PlannedCompile> maps;  // the whole plan, unless more makes it as it goes
  PlanMore more;
  CompileSteps steps;
  unsigned jobs = 1;            // -j: how many compiles run at once
  bool askGoalRadius = true;    // false: an old goal radius is left as it is and reported
  bool upgradeUnasked = false;  // with askGoalRadius false: upgraded as a yes would, not left
  int copyTarget = 1;           // where the compilers' own output is copied on to
  // "All" answered to a goal radius question of the command, kept by its owner; none: the
  // run's own answer, forgotten after it.
  bool* upgradeAll = nullptr;
  // Whether the user asked to stop; none where nothing can stop the batch but its end.
  StopCheck takeStop = nullptr;
};
