// What bakeUI keeps of each compile of the last command (Enter: one; a batch: up to 25): the
// map, the run with its start, duration, ending and bounded output.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "platform/captured_run.h"

struct CompileRecord {
  std::string mapPath;
  CapturedRun run;
};

using CompileRecords = std::vector<CompileRecord>;

bool compileFailed(const CompileRecord& record);
size_t failedCompiles(const CompileRecords& records);
// "2.4 s": tenths of a second.
std::string secondsText(std::chrono::steady_clock::duration duration);
// The path's end within width, "..." in front of it when it had to be cut.
std::string pathToFit(const std::string& path, size_t width);
// The light red line after a command whose compiles did not all succeed, within width; empty
// when they all did.
std::string compileOutcomeLine(const CompileRecords& records, size_t width);
