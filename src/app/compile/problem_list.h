// What went wrong in a batch, one entry a row: every failed compile (its map and how it
// ended), then every line of output that reports trouble (its map and the line).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "app/compile/compile_record.h"

struct Problem {
  size_t record = 0;     // its compile among the records
  bool failed = false;   // the compile failed (or its copy was not deployed); else a line of it
  size_t outputRow = 0;  // the output view's row at that line, at the screen's width
  std::string text;      // "levels/a.map: exit status 1", "levels/b.map: warning: ..."
};

// Failures first, each part in run order; rows counted at width cells.
std::vector<Problem> batchProblems(const CompileRecords& records, size_t width);
// A failed or warned compile, or a copy not deployed.
bool batchHadProblems(const CompileRecords& records);
