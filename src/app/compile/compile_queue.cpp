/*
 * Looks after compilers that run side by side and judges each one once it has finished.
 * serviceUnderWay is what sets ended here; counting, waiting and stopping pass over entries that
 * have it. settleCompile needs a finished run, as it reads the kept output and how the run ended.
 */
#include "app/compile/compile_queue.h"

#include <algorithm>
#include <vector>

#include "app/compile/compile_verdict.h"
#include "app/compile/output_rows.h"
#include "mapfile/level_files.h"
#include "platform/files/file_status.h"
#include "platform/process/captured_run.h"

size_t stillRunning(const CompilesUnderWay& underWay) {
  return size_t(std::count_if(underWay.begin(), underWay.end(),
                              [](const StartedCompile& c) { return !c.ended; }));
}

void serviceUnderWay(CompilesUnderWay& underWay) {
  for (StartedCompile& compile : underWay) {
    if (!compile.ended) compile.ended = serviceCapturedRun(compile.record.run);
  }
}

void waitForUnderWay(CompilesUnderWay& underWay, int waitMs) {
  std::vector<CapturedRun*> runs;
  for (StartedCompile& compile : underWay) {
    if (!compile.ended) runs.push_back(&compile.record.run);
  }
  if (!runs.empty()) waitForCapturedRuns(runs, waitMs);
}

// Leaves ended as it is: a stopped compile still counts as running until serviceUnderWay notes its
// end.
void stopUnderWay(CompilesUnderWay& underWay) {
  for (StartedCompile& compile : underWay) {
    if (!compile.ended) stopCapturedRun(compile.record.run);
  }
}

// A failed compile must not leave a compiled file that looks newer than its map: one written
// during the run gets a time before the map's (or its old time, if that was earlier still).
static void keepFailedLevelOutdated(const StartedCompile& started) {
  const std::string compiledName = compiledPathOf(started.mapName);
  // A file the run did not write keeps its time, so a level that was up to date stays so.
  if (!writtenSince(started.before, fileStampAt(started.dir, compiledName))) return;
  FileStatus map;
  if (!statAt(started.dir, started.mapName, map, true)) return;
  time_t seconds = map.modified.tv_sec - 1;
  // With a map time of 1000 the file gets 999, or 900 if it had 900 before the run.
  if (started.before.regular) seconds = std::min(seconds, started.before.modified.tv_sec);
  setModifiedSecondsAt(started.dir, compiledName, seconds);
}

void settleCompile(StartedCompile& started) {
  started.record.warnings = troubleLineCount(keptOutputText(started.record.run.output),
                                             ownNamesOf(started.record.mapPath));
  started.record.fault = compileVerdict(started.record.run, started.dir,
                                        compiledPathOf(started.mapName), started.beforeTarget);
  // compileFailed reads the fault, so the verdict has to be stored first.
  if (compileFailed(started.record)) keepFailedLevelOutdated(started);
}
