// A program started to live on its own, unlike a compile: bakeUI neither waits for it nor stops
// it, and leaving bakeUI leaves it running.
#pragma once
#include <string>
#include <vector>

// Starts words[0] (a name without "/" is looked for on PATH, as a shell would, but no shell
// runs) with the rest as its arguments, in the working directory: in a session and process
// group of its own, standard input from /dev/null, standard output and error on bakeUI's
// standard output. Its exit is reaped by a thread of its own. Returns 0, or the errno that
// kept it from starting.
int startDetachedProgram(const std::vector<std::string>& words);
