// F9: a map opened in the active profile's editor, a program left running on its own as F7
// leaves the game.
#pragma once
#include <string>

#include "app/start/profiles.h"
#include "app/told_line.h"

// Starts the editor on the map (its command's {} the map's absolute path, put last when left
// out); what came of it, for the bottom row.
ToldLine editMap(const Profiles& profiles, const std::string& mapPath);
