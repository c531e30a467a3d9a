#include "app/compile/problem_list.h"

#include "app/compile/output_rows.h"
#include "platform/screen/utf8_cells.h"

// The rows a line takes at width cells: an empty line takes one.
static size_t rowsOfLine(const std::string& line, size_t width) {
  const size_t cells = cellCount(line);
  return cells == 0 ? 1 : (cells + width - 1) / width;
}

// Each line that reports trouble, with the row it starts on.
static void addTroubleLines(std::vector<Problem>& problems, const CompileRecord& record,
                            size_t index, size_t width) {
  size_t row = 0;
  // One row a line: each line as the view leaves it, carriage returns applied.
  const OwnNames names = ownNamesOf(record.mapPath);  // trial-and-error.map warns of nothing
  for (const OutputRow& line : outputRows(keptOutputText(record.run.output), SIZE_MAX, names)) {
    if (line.marked) problems.push_back({index, false, row, record.mapPath + ": " + line.text});
    row += rowsOfLine(line.text, width);
  }
}

// Where a failure opens its output: at its first line of trouble, or at its start.
static size_t firstTroubleRow(const std::vector<Problem>& lines, size_t index) {
  for (const Problem& line : lines) {
    if (line.record == index) return line.outputRow;
  }
  return 0;
}

static std::string failureText(const CompileRecord& record) {
  if (compileFailed(record)) return record.mapPath + ": failed, " + compileEndText(record);
  return record.mapPath + ": compiled, not deployed (" + record.deployFailure + ")";
}

std::vector<Problem> batchProblems(const CompileRecords& records, size_t width) {
  std::vector<Problem> lines;
  for (size_t i = 0; i < records.size(); ++i) addTroubleLines(lines, records[i], i, width);
  std::vector<Problem> problems;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!compileFailed(records[i]) && records[i].deployFailure.empty()) continue;
    problems.push_back({i, true, firstTroubleRow(lines, i), failureText(records[i])});
  }
  problems.insert(problems.end(), lines.begin(), lines.end());
  return problems;
}

bool batchHadProblems(const CompileRecords& records) {
  for (const CompileRecord& record : records) {
    if (compileFailed(record) || compileWarned(record) || !record.deployFailure.empty())
      return true;
  }
  return false;
}
