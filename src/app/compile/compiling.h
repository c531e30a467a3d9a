#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/compile/batch.h"
#include "app/compile/compile_record.h"
#include "app/compile/watching.h"
#include "browser/level_scan.h"
#include "mapfile/goal_radius.h"

// Enter, F2 or F3: the compiles of the command before are forgotten.
void beginCompileCommand(CompileSession& session, uint32_t planned);
// The command's compiles are over: what went wrong in them, if anything.
void finishCompileCommand(CompileSession& session);
// Started outside any page: the map's directory is held as its path leads now; the compiler's
// output is copied on to copyTarget.
StartedCompile startCompile(const std::string& mapPath, int copyTarget);
void runCompiler(CompileSession& session, const std::string& mapPath);
// Row 37 of the page the user sees, in yellow, whatever the pass is drawing on the other page
// meanwhile.
void showProgressLine(const std::string& line);
// Enter: the selected map of the page shown, reached through the directory it showed.
void compileSelected(CompileSession& session, const BrowserResult& shown);
// The batch's work on one drawn row: in the announcing pass it counts the rows it will
// compile, in the compiling pass it compiles them; true when it compiled the map.
bool batchStep(Batch& batch, const HeldDir& dir, const std::string& mapPath, const LevelRow& row);
// The compiling pass's drawn rows before the first is drawn: with -j above 1 the batch plans
// from them which compiles it may start ahead of their rows.
void planBatch(Batch& batch, const HeldDir& dir, const std::string& filterDir,
               const std::vector<LevelRow>& rows);
// The maps as one batch, in their order, outside any pass (F8): up to -j at once, each goal
// radius question asked in turn, progress counting them all, Ctrl+C ending it.
void compileMapList(Batch& batch, const std::vector<std::string>& mapPaths);
// Watching's work on one drawn row outside a batch: compiles it when it was saved with a text
// not compiled yet and is outdated, as F3 would, and again when it was saved during that
// compile; true when it compiled the map.
bool watchStep(Batch& batch, Watching& watching, const HeldDir& dir, const std::string& mapPath,
               const LevelRow& row);

// Why a yes to a goal radius upgrade could not be carried out: "disk full or read-only?".
const char* upgradeFailureText(UpgradeResult result);

// "Compiling 3 of 12: levels/foo.map  2.4 s  " and the compiler's latest line, within width.
std::string progressLine(const CompileSession& session, const CompileRecord& running, size_t width);
