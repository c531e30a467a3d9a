// The compiles of a command, one or a batch of them: its kind, its pass, and what it kept of
// each, and how many may run at once. The app's state owns the one batch; the code that
// compiles is handed it.
#pragma once
#include "app/compile/compile_plan.h"
#include "app/compile/compile_record.h"
#include "browser/level_scan.h"

// F2 and F3 run over three passes without reading a key: the first shows what the batch will
// do, the second compiles every listed map it takes, the third (no batch any more) shows the
// results. F8 and Enter compile outside any pass.
struct Batch {
  BatchKind kind = BatchKind::None;  // None: no batch of passes is running
  bool compiling = false;            // the second pass
  bool upgradeAll = false;           // "All" answered to a goal radius question of this batch
  unsigned jobs = 1;                 // -j: the compiles a batch runs at once
  CompileSteps steps;                // the active profile's, for every compile
  CompileSession compiles;           // the last command's compiles
};

// F2 or F3: nothing of a batch before is carried over but the last command's compiles.
void startBatch(Batch& batch, BatchKind kind);
// The batch is over; its compiles stay the last command's.
void endBatch(Batch& batch);
