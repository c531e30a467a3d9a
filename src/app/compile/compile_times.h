// What each level's last compile took, remembered across runs in a small log of the user's
// ($XDG_STATE_HOME/bakeUI/compile-times, or ~/.local/state/bakeUI): a batch starts its longest
// compiles first from it. A level is found again by its map's absolute path, which survives a
// restart and an editor's save by rename; a moved or renamed map is timed anew.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "mapfile/text_file.h"

// Old entries go beyond this many: the log stays well under a megabyte.
inline constexpr size_t mostCompileTimes = 8192;

struct LevelTime {
  std::string key;  // the map's absolute path
  uint32_t ms = 0;
};

struct CompileTimes {
  std::vector<LevelTime> entries;                // oldest first, each key once
  std::unordered_map<std::string, uint32_t> ms;  // the same, by key
};

// $XDG_STATE_HOME/bakeUI when that is absolute, else home's .local/state/bakeUI; empty: none.
std::string compileTimesDir(const char* xdgStateHome, const char* home);
// The directory for this user as the environment says.
std::string userCompileTimesDir();
// The key of a map given by its path from the working directory workDir (absolute); empty when
// a relative path has no working directory to be taken from.
std::string compileTimeKey(const std::string& mapPath, const std::string& workDir);
// The log's lines as read; false, with nothing kept, for anything that is not such a log.
bool parseCompileTimes(TextFile& in, CompileTimes& times);
// The log in dir; empty when it is missing, unreadable or holds nonsense (the next write
// replaces it whole).
CompileTimes readCompileTimes(const std::string& dir);
// The log's lines with newest put in as the latest entries, the oldest dropped beyond the bound.
std::vector<std::string> compileTimesLines(CompileTimes times,
                                           const std::vector<LevelTime>& newest);
// Puts newest into the log in dir as it is now (another bakeUI may have written since), made
// with its directory when missing; false when it could not be written (the old log stays).
bool rememberCompileTimes(const std::string& dir, const std::vector<LevelTime>& newest);
