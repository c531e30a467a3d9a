#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/compile/batch.h"
#include "app/compile/compile_plan.h"
#include "app/compile/compile_queue.h"
#include "app/compile/compile_record.h"
#include "app/compile/progress_line.h"
#include "app/compile/watching.h"
#include "browser/level_scan.h"
#include "browser/map_listing.h"

// A stop the user asked for, noted in the session as a stopped compile is; false for none.
bool noteStop(CompileSession& session, StopRequest asked);
// Enter, F2 or F3: the compiles of the command before are forgotten.
void beginCompileCommand(CompileSession& session, uint32_t planned);
// The command's compiles are over: what went wrong in them, if anything.
void finishCompileCommand(CompileSession& session);
// A batch's compiles are over (F2, F3, F8): what went wrong, or else that it went well or had
// nothing to do among the levels it looked at.
void finishBatchCommand(CompileSession& session, size_t levelsLooked);
// The one way a compile starts: the map by its name in dir, held open, its path given to the
// compiler; the compiler's output is copied on to copyTarget.
StartedCompile startCompile(const HeldDir& dir, const std::string& mapPath,
                            const std::string& mapName, int copyTarget,
                            const std::vector<std::string>& options = {});
// One map by its path, its directory held as the path leads now, the progress line drawn;
// nothing stops it but its end.
void runCompiler(CompileSession& session, const std::string& mapPath,
                 const CompileSteps& steps = {});
// Enter: the selected map of the page shown, reached through the directory it showed, with the
// batch's steps. stop: the user's say, looked at as the compile runs (so too below).
void compileSelected(Batch& batch, const BrowserResult& shown, StopCheck stop);
// Whether a batch of this kind compiles the row.
bool batchCompiles(BatchKind kind, const LevelRow& row);
// F2 or F3: every listed map the batch compiles, in list order, reached through dir.
CompilePlan passBatchPlan(Batch& batch, const HeldDir& dir, const std::string& filterDir,
                          const std::vector<std::string>& listedNames, StopCheck stop);
// F8, outside any pass: every outdated map of the tree under the filter's directory top (held
// at filterDir), whose own maps are topMaps, planned as the batch goes; up to -j at once, each
// goal radius question asked in turn, Ctrl+C ending it, planning too. The levels looked at.
size_t compileOutdatedTree(Batch& batch, const HeldDir& top, const std::string& filterDir,
                           const std::string& namePart, MapSelection topMaps, StopCheck stop);
// Watching's work on one listed map outside a batch: compiles it when it was saved with a text
// not compiled yet and is outdated, as F3 would, and again when it was saved during that
// compile; true when it compiled the map.
bool watchStep(Batch& batch, Watching& watching, const HeldDir& dir, const std::string& mapPath,
               const std::string& mapName, StopCheck stop);
