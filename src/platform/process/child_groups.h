// Running programs, each in a process group of its own, so that stopping one or ending bakeUI
// reaches the program and every child it started, and nothing is left running: bakeUI is the
// reaper of whatever they leave, even in a session of its own, and a program dies with bakeUI.
#pragma once
#include <sys/types.h>

#include <cstddef>

// What the program finds open: bakeUI's own standard streams unless told otherwise.
struct ChildStreams {
  int output = -1;         // its standard output and error
  bool nullInput = false;  // standard input from /dev/null: nothing it reads can stop bakeUI
  int kept = -1;           // a descriptor of bakeUI's left open in it, at the same number
};

// Starts path (no search path) with argv, in a new process group whose id is the returned pid,
// with an empty signal mask and default dispositions and the given streams; -1 when it could
// not start or when bakeUI is ending, with errno saying why (the exec's own failure included).
// The program is killed when the thread that started it ends: start it from one that lives as
// long as bakeUI does.
pid_t spawnInOwnGroup(const char* path, char* const argv[], const ChildStreams& streams = {});

// Blocks until the group's first program ends; ends what it left running in its group, reaps
// it and forgets the group. Once no group runs, what any of them left elsewhere is ended too.
// Returns its exit status, 128 + signal when a signal ended it, or -1.
int waitForChildGroup(pid_t group);

// SIGTERM to the group, SIGKILL after graceMs if its first program has not ended by then.
// Another thread may be blocked in waitForChildGroup on it meanwhile; it gets the status.
void stopChildGroup(pid_t group, int graceMs);

// Refuses every later start, then stops every running group as stopChildGroup does, all at once.
void endAllChildGroups(int graceMs);

size_t runningChildGroups();
