// The variables that every pass of the command loop shares, in one place, like an editor's
// global state: each part of the program reads and writes only the fields it owns.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "app/compile_record.h"
#include "app/watching.h"
#include "browser/level_scan.h"
#include "mapfile/safe_replace.h"
#include "platform/keyboard.h"

// In the start directory: the compiler directory and the level directory, one a line.
inline constexpr const char* settingsFileName = "bakeUI.ini";

struct Settings {
  std::string compilerDir = ".";
  std::string levelDir = "./";
};

// A batch of compiles runs over three passes without reading a key: the first shows what it
// will do, the second compiles, the third (no batch any more) shows the results.
struct Batch {
  BatchKind kind = BatchKind::None;  // None: no batch is running
  bool compiling = false;            // the second pass
  bool upgradeAll = false;           // "All" answered to a goal radius question of this batch
};

struct AppState {
  Settings settings;
  std::shared_ptr<const OpenDir> startDir;  // held from start-up on: play.ini is read there
  bool compilerFound = false;
  std::string filter;
  std::string filterDir;  // the filter up to and including its last "/" or "\"
  std::string attribute;  // empty: none is scanned
  Key lastKey;            // the key the command loop acts on
  uint32_t selectedIndex = 1;
  uint32_t listedCount = 0;
  uint32_t previousCount = 0;
  std::string selectedPath;
  HeldDir shownDir;  // the filter's directory as the last pass showed it: commands act on it
  bool mayCompile = false;
  std::string selectionMessage;
  Batch batch;
  Watching watching;        // F6
  unsigned jobs = 1;        // -j: the compiles a batch runs at once
  CompileSession compiles;  // the last command's compiles (compiling.cpp)
};

extern AppState app;

void resetAppState();  // back to the start values (tests)
