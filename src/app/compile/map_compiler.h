// What bakeUI sends to the game's map compiler and how it finds it.
#pragma once
#include <string>
#include <vector>

#include "platform/files/held_dir.h"
#include "platform/process/captured_run.h"

inline const std::string compilerProgram = "bake.exe";

// The compiler is present when compilerDir + "/bake.exe" can be opened for reading.
bool compilerPresent(const std::string& compilerDir);
// The compiler's arguments for one map: the path as one argument (never split at blanks,
// "./" put before a leading "-" so it cannot act as an option), then "data".
// options follow "data".
std::vector<std::string> compilerArguments(const std::string& mapPath,
                                           const std::vector<std::string>& options = {});
// The arguments that reach the map by its name in the directory open as dirFd, a descriptor
// left open in the compiler, so that no later change of the directory's path can steer it; the
// compiler writes its compiled file beside the path it is given, so in that directory too.
std::vector<std::string> compilerArgumentsThrough(int dirFd, const std::string& mapName,
                                                  const std::vector<std::string>& options = {});
// Starts the compiler on the map mapName in dir, whose path is mapPath: by that path, or, where
// another user could make the path lead elsewhere, through dir (not started without it).
void startCompiler(CapturedRun& run, const HeldDir& dir, const std::string& mapPath,
                   const std::string& mapName, const std::vector<std::string>& options = {});
