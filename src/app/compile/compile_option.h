// bakeUI --compile: a batch over a whole tree of levels without a window, for scripts and a
// level pack's own checks.
#pragma once
#include "app/start/command_line.h"

// In the start directory already: compiles, -j at a time, what options ask for; returns the
// exit status (0 all succeeded, 1 any failed or could not start, 2 no usable compiler).
int runCompileOption(const CommandLine& options);
