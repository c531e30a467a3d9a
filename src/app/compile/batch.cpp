/*
 * Resets a batch's pass state; its jobs, steps and compiles stay.
 */
#include "app/compile/batch.h"

void startBatch(Batch& batch, BatchKind kind) {
  batch.kind = kind;
  batch.compiling = false;
  batch.upgradeAll = false;
}

void endBatch(Batch& batch) {
  startBatch(batch, BatchKind::None);
}
