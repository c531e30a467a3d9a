// Which lines of a map are old goal radii: an exact "radius" "0.125" line at the top level of an
// entity (the lines from a "{" to its "}") whose classname line names the goal,
// info_player_deathmatch, before or after it. Other entities (teleporters use the same radius)
// are never touched. The map is streamed: memory does not grow with its size.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "mapfile/text_file.h"

// True when the map open as fd holds an old goal radius line. Only its data is read: holes are
// passed over.
bool holdsOldGoalLine(int fd);
// The same, given up between two reads (a megabyte each) once stopWanted says yes: none then. A
// map read in one is never stopped.
std::optional<bool> holdsOldGoalLine(int fd, const std::function<bool()>& stopWanted);
// The map open as fd into out, every old goal radius line given the new radius and every other
// byte (line ends included) as it was; false when fewer or more than size bytes were read.
bool writeWithNewGoalLines(int fd, uint64_t size, TextFile& out);
