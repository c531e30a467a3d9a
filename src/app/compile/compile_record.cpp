/*
 * Turns finished compiles into the short texts shown to the user. A compile counts as failed by
 * its run or by a recorded fault, and the counts and outcome lines build on that one test.
 * commandOutcomeLine chooses between the compiles' outcome, a failed upgrade, or both in one line;
 * the path is the part shortened to fit the width.
 */
#include "app/compile/compile_record.h"

#include <cstdio>

#include "platform/screen/utf8_cells.h"

bool compileFailed(const CompileRecord& record) {
  return !runSucceeded(record.run) || !record.fault.empty();
}

std::string compileEndText(const CompileRecord& record) {
  // The fault goes first, since a run can succeed by itself and still have one.
  return record.fault.empty() ? runEndText(record.run) : record.fault;
}

size_t failedCompiles(const CompileRecords& records) {
  size_t failed = 0;
  for (const CompileRecord& record : records) failed += compileFailed(record) ? 1 : 0;
  return failed;
}

bool compileWarned(const CompileRecord& record) {
  // A failed compile is left out whatever it printed, so no record is in both counts.
  return !compileFailed(record) && record.warnings > 0;
}

size_t warnedCompiles(const CompileRecords& records) {
  size_t warned = 0;
  for (const CompileRecord& record : records) warned += compileWarned(record) ? 1 : 0;
  return warned;
}

std::string secondsText(std::chrono::steady_clock::duration duration) {
  // Whole tenths, cut and not rounded: 1,999 ms gives 19 tenths, shown as 1.9 s.
  const long tenths =
      long(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count() / 100);
  char text[32];
  std::snprintf(text, sizeof text, "%ld.%ld s", tenths / 10, tenths % 10);
  return text;
}

// The last cells of a text, whole characters only.
static std::string lastCells(const std::string& text, size_t n) {
  size_t start = text.size();
  for (; n > 0 && start > 0; --n) start = cellStartBefore(text, start);
  return text.substr(start);
}

std::string pathToFit(const std::string& path, size_t width) {
  if (cellCount(path) <= width) return path;
  if (width <= 3) return lastCells(path, width);
  return "..." + lastCells(path, width - 3);  // the name matters more than its folders
}

std::string lineAboutPath(const std::string& before, const std::string& path,
                          const std::string& after, size_t width) {
  // The sizes are unsigned, so a width smaller than the fixed parts would wrap round to a huge
  // room; it becomes 0 and the path vanishes. The fixed parts are measured in bytes, while
  // pathToFit counts cells.
  const size_t room =
      width > before.size() + after.size() ? width - before.size() - after.size() : 0;
  return before + pathToFit(path, room) + after;
}

std::string compileOutcomeLine(const CompileRecords& records, size_t width) {
  static const std::string showOutput = "  <F5> Show output";
  const size_t failed = failedCompiles(records), warned = warnedCompiles(records);
  if (failed == 0 && warned == 0) return "";
  if (records.size() == 1) {
    const CompileRecord& record = records.front();
    if (warned > 0)
      return lineAboutPath("Compiled with warnings: ", record.mapPath, showOutput, width);
    return lineAboutPath("Compile failed: ", record.mapPath,
                         " (" + compileEndText(record) + ")" + showOutput, width);
  }
  const std::string of = " of " + std::to_string(records.size());
  // One failed and one warned of 3 give "1 of 3 compiles failed; 1 of 3 compiles printed
  // warnings".
  std::string line = failed > 0 ? std::to_string(failed) + of + " compiles failed"
                                : std::to_string(records.size()) + " compiled";
  if (warned > 0) line += "; " + std::to_string(warned) + of + " compiles printed warnings";
  return line + showOutput;
}

std::string upgradeFailureLine(const std::string& mapPath, const std::string& why, size_t width) {
  const std::string line =
      lineAboutPath("Goal radius upgrade failed: ", mapPath, " (" + why + ")", width);
  // Even without its path the line can be too wide, as the reason is not shortened before this
  // cut.
  return line.substr(0, bytesOfCells(line, width));
}

std::string commandOutcomeLine(const CompileSession& session, size_t width) {
  const CompileRecords& records = session.records;
  const std::string& map = session.upgradeFailedMap;
  if (map.empty()) return compileOutcomeLine(records, width);
  const size_t failed = failedCompiles(records);
  // The upgrade takes the line even if compiles printed warnings, which then go unmentioned.
  if (failed == 0) return upgradeFailureLine(map, session.upgradeFailedWhy, width);
  // Both, the compile's path given what room the rest leaves.
  const std::string hint = "  <F5> Show output";
  std::string before, middle, after;
  // Points at the path to be shortened: the single compile's own, or in a batch that of the map
  // whose upgrade failed.
  const std::string* path = &map;
  if (records.size() == 1) {
    before = "Compile failed: ";
    path = &records.front().mapPath;
    after = " (" + compileEndText(records.front()) + "), its upgrade too (" +
            session.upgradeFailedWhy + ")" + hint;
  } else {
    before = std::to_string(failed) + " of " + std::to_string(records.size()) +
             " compiles failed, and the upgrade of ";
    after = " (" + session.upgradeFailedWhy + ")" + hint;
  }
  const size_t room =
      width > before.size() + after.size() ? width - before.size() - after.size() : 0;
  const std::string line = before + pathToFit(*path, room) + after;
  return line.substr(0, bytesOfCells(line, width));
}
