// What the programs bakeUI ran left behind outside their process groups (a child that made a
// session of its own, say): bakeUI is its reaper, so it comes back to bakeUI as a child.
#pragma once
#include <sys/types.h>

#include <vector>

// Kills and reaps every child of bakeUI outside bakeUI's own process group that is not one of
// spared, and what they leave in turn. Children bakeUI forks in its own group are never touched.
void endLeftoverProcesses(const std::vector<pid_t>& spared);
// A program meant to outlive bakeUI, the leader of a session of its own (a game being played):
// it and whatever it starts in that session are never ended, only reaped once they exit.
void spareSession(pid_t session);
