// The keys a running compile reads: those that stop it. Every other key waits in the queue for
// the browser.
#pragma once
#include <optional>
#include <vector>

#include "app/compile/compile_record.h"
#include "app/key_list.h"

enum class RunKeyAction { Stop, StopAndLeave };

// Takes the oldest pending stop key out of the queue; none when no stop key is pending.
std::optional<RunKeyAction> takeRunKey();
// Asked between two reads of a map before its compile: Ctrl+C stops the command there, Escape
// and the close button stop it and leave bakeUI. True once one of them was taken; the session
// notes it as it notes a stopped compile.
bool takeReadStop(CompileSession& session);
// The running compile's keys as the F1 page lists them, under their heading.
std::vector<KeyListLine> compileRunKeyLines();
