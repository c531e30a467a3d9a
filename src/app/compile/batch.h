// The compiles of a command, one or a batch of them: what it plans, what is under way, what it
// kept of each, and how many may run at once. The app's state owns the one batch; the code that
// compiles is handed it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/compile/compile_queue.h"
#include "app/compile/compile_record.h"
#include "browser/level_scan.h"
#include "platform/files/held_dir.h"

// With -j above 1: the maps of the rows the batch compiles, in list order, known before the
// first row is drawn, and how many of them have been started.
struct BatchPlan {
  // The compiling pass's, which outlives the plan's use; none for maps of many directories.
  const HeldDir* dir = nullptr;
  std::vector<std::string> maps, names;
  size_t started = 0;
};

// F2 and F3 run over three passes without reading a key: the first shows what the batch will
// do, the second compiles, the third (no batch any more) shows the results. F8 and Enter compile
// outside any pass.
struct Batch {
  BatchKind kind = BatchKind::None;  // None: no batch of passes is running
  bool compiling = false;            // the second pass
  bool upgradeAll = false;           // "All" answered to a goal radius question of this batch
  unsigned jobs = 1;                 // -j: the compiles a batch runs at once
  BatchPlan plan;
  // Started and whose rows are not finished yet, oldest first. The rows are finished in list
  // order, so the oldest is always that of the row being drawn.
  CompilesUnderWay underWay;
  CompileSession compiles;  // the last command's compiles
};

// F2 or F3: nothing of a batch before is carried over but the last command's compiles.
void startBatch(Batch& batch, BatchKind kind);
// The batch is over; its compiles stay the last command's.
void endBatch(Batch& batch);
