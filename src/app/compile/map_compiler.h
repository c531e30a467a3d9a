// What bakeUI sends to the game's map compiler and how it finds it.
#pragma once
#include <string>
#include <vector>

inline const std::string compilerProgram = "bake.exe";

// The compiler is present when compilerDir + "/bake.exe" can be opened for reading.
bool compilerPresent(const std::string& compilerDir);
// The compiler's arguments for one map: the path as one argument (never split at blanks,
// "./" put before a leading "-" so it cannot act as an option), then "data".
std::vector<std::string> compilerArguments(const std::string& mapPath);
