// The one place compiles are run: a plan's maps, up to -j at once, each goal radius question
// asked in list order before its map starts, every event told to one listener. The rows are
// finished in list order whatever ends first; a stop key ends every compile under way.
#pragma once
#include "app/compile/compile_listener.h"
#include "app/compile/compile_plan.h"
#include "app/compile/compile_record.h"

// Runs the plan; the session, begun by the command, keeps each compile's record in list order,
// the stop asked for, the first failed upgrade and the map refused, and how long it all took.
void runCompilePlan(const CompilePlan& plan, CompileSession& session, CompileListener& listener);
// What keeps a yes to a goal radius upgrade from being carried out: "disk full or read-only?".
const char* upgradeFailureText(UpgradeResult result);
