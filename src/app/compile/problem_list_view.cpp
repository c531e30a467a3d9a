#include "app/compile/problem_list_view.h"

#include <algorithm>
#include <string>

#include "app/compile/output_view.h"
#include "app/compile/problem_list_keys.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"

static const char* const keysLine =
    "<Up/Down/PgUp/PgDn/Home/End> Select  <Enter> Output at the line  <F9> Edit  <ESC> Back";

static void setForeground(Color color) {
  setColor(color, 0, keepBackground);
}

ProblemListView openProblemList(const CompileRecords& records) {
  ProblemListView view;
  view.problems = batchProblems(records, size_t(textColumns));
  return view;
}

void moveProblemSelection(ProblemListView& view, ptrdiff_t rows) {
  if (view.problems.empty()) return;
  const ptrdiff_t last = ptrdiff_t(view.problems.size()) - 1;
  view.selected = size_t(std::clamp(ptrdiff_t(view.selected) + rows, ptrdiff_t(0), last));
  if (view.selected < view.top) view.top = view.selected;
  if (view.selected >= view.top + problemRowsShown) view.top = view.selected - problemRowsShown + 1;
}

static std::string headerText(const ProblemListView& view, const CompileRecords& records) {
  const size_t failed = size_t(std::count_if(view.problems.begin(), view.problems.end(),
                                             [](const Problem& p) { return p.failed; }));
  const size_t lines = view.problems.size() - failed;
  return "Problems of the last batch: " + std::to_string(failed) + " failed, " +
         std::to_string(lines) + (lines == 1 ? " line" : " lines") + " reporting trouble, " +
         std::to_string(records.size()) + " compiled";
}

static void drawProblemRow(const Problem& problem, bool selected, int row) {
  locate(row, 1);
  setColor(problem.failed ? colorLightRed : colorYellow, selected ? colorNavy : colorBlack,
           keepNone);
  std::string text = problem.text.substr(0, bytesOfCells(problem.text, textColumns));
  text.append(size_t(textColumns) - cellCount(text), ' ');
  printGlyphs(text);
}

void drawProblemList(const ProblemListView& view, const CompileRecords& records) {
  setColor(colorWhite, colorBlack, keepNone);
  clearScreen();
  setForeground(colorCyan);
  printText(headerText(view, records), false);
  for (size_t i = 0; i < problemRowsShown && view.top + i < view.problems.size(); ++i) {
    drawProblemRow(view.problems[view.top + i], view.top + i == view.selected, int(i) + 2);
  }
  locate(textRows, 1);
  setColor(view.told.line.empty() ? colorCyan : view.told.color, colorBlack, keepNone);
  const std::string bottom = view.told.line.empty() ? keysLine : view.told.line;
  // The last cell would scroll the screen.
  printTextAsGlyphs(bottom.substr(0, bytesOfCells(bottom, textColumns - 1)), false);
  copyPage();
}

bool showProblemList(const CompileRecords& records, ToldLine (*edit)(const std::string& mapPath)) {
  ProblemListView view = openProblemList(records);
  for (;;) {
    drawProblemList(view, records);
    const ProblemAction action = problemListKey(view, waitForAnyKey());
    view.told = {};
    if (action == ProblemAction::Leave || action == ProblemAction::Close) {
      return action == ProblemAction::Close;
    }
    if (view.problems.empty()) continue;
    const Problem& problem = view.problems[view.selected];
    if (action == ProblemAction::Open &&
        showOutputViewAt(records, problem.record, problem.outputRow))
      return true;
    if (action == ProblemAction::Edit) view.told = edit(records[problem.record].mapPath);
  }
}
