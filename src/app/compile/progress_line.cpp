/*
 * Builds the one-line progress texts and draws them on the bottom row of the visible page.
 * WindowProgress gets the runner's calls and picks the text: the parallel form when several jobs
 * share several compiles, else the form that counts by the session's records. Both go through
 * progressText, which fits path, time and latest output into the width.
 */
#include "app/compile/progress_line.h"

#include <algorithm>
#include <chrono>

#include "app/compile/output_rows.h"
#include "browser/screen_layout.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"
#include "text/grouped_number.h"

// The prefix, the map path cut to leave room for the seconds so far, then the compile's latest
// output line as far as the width allows.
static std::string progressText(const std::string& prefix, const CompileRecord& running,
                                size_t width) {
  const std::string seconds =
      "  " + secondsText(std::chrono::steady_clock::now() - running.run.started);
  // Unsigned, so a prefix too long gives 0 and does not wrap. At width 100, "Compiling 3 of 12: "
  // and "  2.4 s" take 19 and 7 and leave 74 for the path.
  const size_t room =
      prefix.size() + seconds.size() < width ? width - prefix.size() - seconds.size() : 0;
  std::string line = prefix + pathToFit(running.mapPath, room) + seconds;
  std::string latest = latestOutputLine(running.run.output);
  std::replace(latest.begin(), latest.end(), '\t', ' ');
  // Only added if at least one cell is left after the two blanks.
  if (!latest.empty() && cellCount(line) + 2 < width) line += "  " + latest;
  return line.substr(0, bytesOfCells(line, width));
}

std::string progressLine(const CompileSession& session, const CompileRecord& running,
                         size_t width) {
  std::string prefix = running.run.stopping ? "Stopping " : "Compiling ";
  if (session.planned > 1) {
    // The running compile is not among the records yet, hence the one more. If the session
    // outgrows its plan the total follows: 12 records of 12 planned give "13 of 13".
    const size_t position = session.records.size() + 1;
    prefix += std::to_string(position) + " of " +
              std::to_string(std::max<size_t>(session.planned, position)) + ": ";
  }
  return progressText(prefix, running, width);
}

std::string parallelProgressLine(const RunnerProgress& progress, size_t width) {
  const std::string prefix = "Compiling " + std::to_string(progress.running) + " at once, " +
                             std::to_string(progress.done) + " of " +
                             std::to_string(progress.planned) + " done: ";
  return progressText(prefix, progress.awaited, width);
}

std::string planningLine(size_t looked, size_t planned, size_t width) {
  const std::string line = "Looking for outdated levels: " + groupedNumber(looked) +
                           " looked at, " + groupedNumber(planned) + " to compile";
  return line.substr(0, width);
}

void showProgressLine(const std::string& line) {
  // The pages are put back afterwards, or a drawing under way would go on directly on the visible
  // page.
  const int work = screen.workPage, visible = screen.visiblePage;
  setPages(visible, visible);
  drawBottomLine(line, colorYellow);
  setPages(work, visible);
}

void WindowProgress::progress(const RunnerProgress& progress) {
  const bool parallel = progress.jobs > 1 && progress.planned > 1;
  showProgressLine(parallel ? parallelProgressLine(progress, size_t(textColumns))
                            : progressLine(session, progress.awaited, size_t(textColumns)));
}

void WindowProgress::planning(size_t looked, size_t planned) {
  showProgressLine(planningLine(looked, planned, size_t(textColumns)));
}
