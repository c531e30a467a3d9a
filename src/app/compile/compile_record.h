// What bakeUI keeps of each compile of the last command (Enter: one; a batch: each of its maps):
// the map, the run with its start, duration, ending and bounded output.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process/captured_run.h"
#include "platform/screen/text_screen.h"

struct CompileRecord {
  std::string mapPath;
  CapturedRun run;
  size_t warnings = 0;  // the kept output's lines that report trouble, counted when it ended
  // Why a compile its compiler called good did not make its level; empty when it did.
  std::string fault;
  std::string deployedTo;     // the copy a deploy step made after it succeeded; empty: none
  std::string deployFailure;  // why that copy could not be made; empty: none failed
};

using CompileRecords = std::vector<CompileRecord>;

// The compiles of the command that runs now, or ran last, and what the user asked meanwhile.
struct CompileSession {
  CompileRecords records;
  uint32_t planned = 0;    // the compiles a batch will run, counted in its announcing pass
  bool wasBatch = false;   // F2, F3 or F8: F5 opens on the list of its problems
  bool stopAsked = false;  // Ctrl+C: the compile stops and a batch ends there
  bool quitAsked = false;  // the close button: the same, then bakeUI ends
  // The first goal radius upgrade a yes could not carry out, and why; empty when none failed.
  std::string upgradeFailedMap, upgradeFailedWhy;
  std::string outcome;  // for the bottom row until the next key; empty when all went well
  Color outcomeColor = colorLightRed;  // yellow when it tells of warnings only
  // Why a command compiled nothing: its map's path no longer leads to the directory shown.
  std::string refused;
  std::chrono::steady_clock::duration took{};  // from the command's first start to its end
};

bool compileFailed(const CompileRecord& record);
// How it ended: the compiler's ending ("exit status 1"), or why a good ending was not taken.
std::string compileEndText(const CompileRecord& record);
size_t failedCompiles(const CompileRecords& records);
// A compile that succeeded but printed lines that report trouble.
bool compileWarned(const CompileRecord& record);
size_t warnedCompiles(const CompileRecords& records);
// "2.4 s": tenths of a second.
std::string secondsText(std::chrono::steady_clock::duration duration);
// The path's end within width, "..." in front of it when it had to be cut.
std::string pathToFit(const std::string& path, size_t width);
// before + path + after, the path cut as pathToFit cuts it to what the width leaves.
std::string lineAboutPath(const std::string& before, const std::string& path,
                          const std::string& after, size_t width);
// The line after a command whose compiles did not all succeed or printed warnings, within
// width, failures first; empty when they all went well.
std::string compileOutcomeLine(const CompileRecords& records, size_t width);
// "Goal radius upgrade failed: levels/a.map (why)", within width.
std::string upgradeFailureLine(const std::string& mapPath, const std::string& why, size_t width);
// Row 37 after a command: its failed compiles, its failed upgrade, or both in one line.
std::string commandOutcomeLine(const CompileSession& session, size_t width);
