// The variables that every pass of the command loop shares, in one place, like an editor's
// global state: each part of the program reads and writes only the fields it owns.
#pragma once
#include <cstdint>
#include <string>

#include "app/compile_record.h"
#include "platform/keyboard.h"

struct Settings {
  std::string compilerDir = ".";
  std::string levelDir = "./";
};

struct AppState {
  Settings settings;
  bool compilerFound = false;
  std::string filter;
  std::string filterDir;  // the filter up to and including its last "/" or "\"
  std::string attribute;  // empty: none is scanned
  Key lastKey;
  uint32_t selectedIndex = 1;
  uint32_t listedCount = 0;
  uint32_t previousCount = 0;
  std::string selectedPath;
  bool mayCompile = false;
  std::string selectionMessage;
  bool compilePass = false;
  bool upgradeAll = false;
  CompileSession compiles;  // the last command's compiles (compiling.cpp)
};

extern AppState app;

void resetAppState();  // back to the start values (tests)
