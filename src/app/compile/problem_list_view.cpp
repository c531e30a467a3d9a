/*
 * Shows a batch's problems as a list and runs it until the user leaves. showProblemList builds the
 * view once, then draws, waits for a key, lets problemListKey change the selection or name an
 * action, and carries that action out itself. The view holds the selection, the top row and the
 * last message between rounds, so coming back from the output view finds the list as it was. The
 * problems refer to their compiles by index, so the records must stay in place meanwhile.
 */
#include "app/compile/problem_list_view.h"

#include <algorithm>
#include <string>

#include "app/compile/output_view.h"
#include "app/screen_keys.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"

static const char* const keysLine =
    "<Up/Down/PgUp/PgDn/Home/End> Select  <Enter> Output at the line  <F9> Edit  <ESC> Back";

static void setForeground(Color color) {
  setColor(color, 0, keepBackground);
}

// The width has to be the screen's, since each problem's outputRow is later handed to the output
// view as the row to open at.
ProblemListView openProblemList(const CompileRecords& records) {
  ProblemListView view;
  view.problems = batchProblems(records, size_t(textColumns));
  return view;
}

void moveProblemSelection(ProblemListView& view, ptrdiff_t rows) {
  if (view.problems.empty()) return;
  // Signed from here on, so that a move up past the first problem gives a negative number to clamp
  // and not a huge one. The empty list has returned already, as its last index would be -1.
  const ptrdiff_t last = ptrdiff_t(view.problems.size()) - 1;
  view.selected = size_t(std::clamp(ptrdiff_t(view.selected) + rows, ptrdiff_t(0), last));
  // The top moves no further than it must: up to the selection when that is above it, or down
  // until the selection is on the last row shown. With 35 rows, going from 0 to 40 gives a top of
  // 6.
  if (view.selected < view.top) view.top = view.selected;
  if (view.selected >= view.top + problemRowsShown) view.top = view.selected - problemRowsShown + 1;
}

// A copy that was not deployed counts among the failed, as its entry is flagged the same way. Six
// problems with two flagged read "2 failed, 4 lines".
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
  // Cut by cells and not by bytes, so that no character of several bytes is split. The cut also
  // keeps the subtraction below from wrapping, as the text is never wider than the row.
  std::string text = problem.text.substr(0, bytesOfCells(problem.text, textColumns));
  // Blanks up to the right edge carry the selection's background over the whole row.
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
  // A message takes the place of the keys, in its own colour.
  setColor(view.told.line.empty() ? colorCyan : view.told.color, colorBlack, keepNone);
  const std::string bottom = view.told.line.empty() ? keysLine : view.told.line;
  // The last cell would scroll the screen.
  printTextAsGlyphs(bottom.substr(0, bytesOfCells(bottom, textColumns - 1)), false);
  copyPage();
}

using ProblemStep = ProblemAction (*)(ProblemListView& view);

static ProblemAction moveBy(ProblemListView& view, ptrdiff_t rows) {
  moveProblemSelection(view, rows);
  return ProblemAction::Stay;
}

// Far enough to reach either end of the list.
static ptrdiff_t allRows(const ProblemListView& view) {
  // Zero for an empty list, where there is nothing to move.
  return ptrdiff_t(view.problems.size());
}

// Matching, effect and help text stand together, so a new key needs one entry here; an action new
// to ProblemAction also needs handling in showProblemList.
static const ScreenKey<ProblemStep> problemListKeys[] = {
    {[](const Key& k) { return k == keyUp; }, [](ProblemListView& v) { return moveBy(v, -1); }, {}},
    {[](const Key& k) { return k == keyDown; },
     [](ProblemListView& v) { return moveBy(v, 1); },
     {}},
    {[](const Key& k) { return k == keyPageUp; },
     [](ProblemListView& v) { return moveBy(v, -ptrdiff_t(problemRowsShown)); },
     {}},
    {[](const Key& k) { return k == keyPageDown; },
     [](ProblemListView& v) { return moveBy(v, ptrdiff_t(problemRowsShown)); },
     {}},
    {[](const Key& k) { return k == keyHome; },
     [](ProblemListView& v) { return moveBy(v, -allRows(v)); },
     {}},
    {[](const Key& k) { return k == keyEnd; },
     [](ProblemListView& v) { return moveBy(v, allRows(v)); },
     {}},
    {[](const Key& k) { return k == keyEnter; },
     [](ProblemListView&) { return ProblemAction::Open; },
     {"Enter", "Show that compile's output at that line; Escape comes back here"}},
    {[](const Key& k) { return k == keyF9; },
     [](ProblemListView&) { return ProblemAction::Edit; },
     {"F9", "Open the problem's map in the profile's editor"}},
    {[](const Key& k) { return k == keyEscape || k == keyF5; },
     [](ProblemListView&) { return ProblemAction::Leave; },
     {}},
    {[](const Key& k) { return k == keyF12; },
     [](ProblemListView&) {
       saveScreenshot("shot.bmp");
       return ProblemAction::Stay;
     },
     {}},
    {[](const Key& k) { return k == keyClose; },
     [](ProblemListView&) { return ProblemAction::Close; },
     {}},
};

ProblemAction problemListKey(ProblemListView& view, const Key& key) {
  const ProblemStep step = actionOfKey<ProblemStep>(problemListKeys, key, nullptr);
  return step ? step(view) : ProblemAction::Stay;
}

std::vector<KeyListLine> problemListKeyLines() {
  // Its other keys do what the output view's do; the page has no row to spare for them.
  return keyLinesOf("Problem list (F5 after a batch with problems; the keys above move and leave)",
                    problemListKeys);
}

// Every round redraws the whole list, also after a key that did nothing.
bool showProblemList(const CompileRecords& records,
                     const std::function<ToldLine(const std::string& mapPath)>& edit) {
  ProblemListView view = openProblemList(records);
  for (;;) {
    drawProblemList(view, records);
    const ProblemAction action = problemListKey(view, waitForAnyKey());
    // Cleared only once a key has come, so a message stays on the screen until the next key,
    // whatever that is.
    view.told = {};
    if (action == ProblemAction::Leave || action == ProblemAction::Close) {
      return action == ProblemAction::Close;
    }
    // Enter and F9 are reported for an empty list too, and there is no selected problem to look up
    // then.
    if (view.problems.empty()) continue;
    const Problem& problem = view.problems[view.selected];
    // True means the close button was pressed in the output view, which ends the list as well;
    // after any other way out the loop draws the list again.
    if (action == ProblemAction::Open &&
        showOutputViewAt(records, problem.record, problem.outputRow))
      return true;
    if (action == ProblemAction::Edit) view.told = edit(records[problem.record].mapPath);
  }
}
