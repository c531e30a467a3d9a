// The settings file of the start directory: read, written, and the compiler directory it names
// entered.
#pragma once
#include <string>

// In the start directory: the compiler directory and the level directory, one a line.
inline constexpr const char* settingsFileName = "bakeUI.ini";

struct Settings {
  std::string compilerDir = ".";
  std::string levelDir = "./";
};

// Both fields of the settings file in the start directory open as startDirFd; a missing file,
// one another user may have planted (refusal says why) or an empty field gives the default.
Settings readSettings(int startDirFd, std::string& refusal);
// Replaces the start directory's settings file whole: a failed write keeps the old one, and a
// link of its name is replaced, never written through. 0, or the error that kept it from
// being written.
int writeSettings(const Settings& settings);
// The compiler is in the settings' compiler directory, which is now the working directory:
// levels are listed and compiled from there.
bool enterCompilerDir(const Settings& settings);
