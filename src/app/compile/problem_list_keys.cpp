/*
 * Turns a key pressed on the problem list into a change of the selection or an action for the
 * caller. One table holds, for each key, a test, a step and the text for the F1 page, and both
 * problemListKey and problemListKeyLines read it. Steps that move do their work on the view and
 * return Stay; Open, Edit, Leave and Close are only reported, and the caller carries them out.
 */
#include "app/compile/problem_list_keys.h"

#include "app/screen_keys.h"
#include "platform/screen/screenshot.h"

using ProblemStep = ProblemAction (*)(ProblemListView& view);

static ProblemAction moveBy(ProblemListView& view, ptrdiff_t rows) {
  moveProblemSelection(view, rows);
  return ProblemAction::Stay;
}

// Far enough to reach either end of the list.
static ptrdiff_t allRows(const ProblemListView& view) {
  // One more than the longest move needs, which does no harm as moveProblemSelection clamps: in a
  // list of 100, End at 40 asks for 140 and gets 99.
  return ptrdiff_t(view.problems.size());
}

// ProblemStep is a plain function pointer, so a step can capture nothing and has only the view to
// work on. The page size is unsigned and is cast before it is negated, or it would wrap.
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
  // A key that no entry takes yields the null fallback and counts as Stay.
  return step ? step(view) : ProblemAction::Stay;
}

std::vector<KeyListLine> problemListKeyLines() {
  // Its other keys do what the output view's do; the page has no row to spare for them.
  return keyLinesOf("Problem list (F5 after a batch with problems; the keys above move and leave)",
                    problemListKeys);
}
