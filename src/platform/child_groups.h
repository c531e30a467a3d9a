// Running programs, each in a process group of its own, so that stopping one or ending bakeUI
// reaches the program and every child it started, and nothing is left running.
#pragma once
#include <spawn.h>
#include <sys/types.h>

#include <cstddef>

// Starts path (no search path) with argv, in a new process group whose id is the returned pid,
// with an empty signal mask and default dispositions; -1 when it could not start or when
// bakeUI is ending. actions may be null.
pid_t spawnInOwnGroup(const char* path, const posix_spawn_file_actions_t* actions,
                      char* const argv[]);

// Blocks until the group's first program ends; ends what it left running in its group, reaps
// it and forgets the group. Returns its exit status, 128 + signal when a signal ended it, or -1.
int waitForChildGroup(pid_t group);

// SIGTERM to the group, SIGKILL after graceMs if its first program has not ended by then.
// Another thread may be blocked in waitForChildGroup on it meanwhile; it gets the status.
void stopChildGroup(pid_t group, int graceMs);

// Refuses every later start, then stops every running group as stopChildGroup does, all at once.
void endAllChildGroups(int graceMs);

size_t runningChildGroups();
