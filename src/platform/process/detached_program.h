// A program started to live on its own, unlike a compile: bakeUI neither waits for it nor stops
// it, and leaving bakeUI leaves it running.
#pragma once
#include <string>
#include <vector>

// Starts words[0] (a name without "/" is looked for on PATH, as a shell would, but no shell
// runs) with the rest as its arguments, in the working directory: in a session of its own,
// standard input from /dev/null, standard output and error on bakeUI's standard output, none
// of bakeUI's other descriptors. A keeper process of its own, the leader of that session,
// reaps whatever it leaves behind, even in a session of its own, so that nothing of it comes
// back to bakeUI; a thread reaps the keeper. Returns 0, or the errno that kept it from starting.
int startDetachedProgram(const std::vector<std::string>& words);
