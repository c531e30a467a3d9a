/*
 * Maps each key of the output view to a step and to its text on the key list. outputViewKey looks
 * the key up in outputViewKeys and runs the step found, which changes the OutputView or nothing;
 * the returned ViewAction tells the caller whether to go on, leave or close. outputViewKeyLines
 * reads the same table, so a key's behaviour and its description are changed in one place.
 */
#include "app/compile/output_view_keys.h"

#include "app/screen_keys.h"
#include "platform/screen/screenshot.h"

using ViewStep = ViewAction (*)(OutputView& view, const CompileRecords& records);

// Far enough to reach either end of any compile's rows.
static ptrdiff_t allRows(const OutputView& view) {
  // It may overshoot because scrollOutputView clamps: with 100 rows, End from the top asks for row
  // 100 and gets 65.
  return ptrdiff_t(view.rows.size());
}

static ViewAction scrollBy(OutputView& view, ptrdiff_t rows) {
  scrollOutputView(view, rows);
  // Stay is returned even when the view was already at its end and nothing moved.
  return ViewAction::Stay;
}

static ViewAction goBy(OutputView& view, const CompileRecords& records, ptrdiff_t places) {
  showOtherCompile(view, records, places);
  return ViewAction::Stay;
}

// Each entry holds a test for the key, the step and the list text. Where two keys form a pair, the
// first entry's text names both and the second has an empty one. The lambdas capture nothing,
// which lets them convert to the plain function pointer ViewStep.
static const ScreenKey<ViewStep> outputViewKeys[] = {
    {[](const Key& k) { return k == keyUp; },
     [](OutputView& v, const CompileRecords&) { return scrollBy(v, -1); },
     {"Up, Down", "Scroll one row"}},
    {[](const Key& k) { return k == keyDown; },
     [](OutputView& v, const CompileRecords&) { return scrollBy(v, 1); },
     {}},
    {[](const Key& k) { return k == keyPageUp; },
     [](OutputView& v, const CompileRecords&) { return scrollBy(v, -ptrdiff_t(outputRowsShown)); },
     {"Page Up, Page Down", "Scroll one page"}},
    {[](const Key& k) { return k == keyPageDown; },
     [](OutputView& v, const CompileRecords&) { return scrollBy(v, ptrdiff_t(outputRowsShown)); },
     {}},
    {[](const Key& k) { return k == keyHome; },
     [](OutputView& v, const CompileRecords&) { return scrollBy(v, -allRows(v)); },
     {"Home, End", "Go to the first or the last page"}},
    {[](const Key& k) { return k == keyEnd; },
     [](OutputView& v, const CompileRecords&) { return scrollBy(v, allRows(v)); },
     {}},
    {[](const Key& k) { return k == keyLeft; },
     [](OutputView& v, const CompileRecords& r) { return goBy(v, r, -1); },
     {"Left, Right", "Show the previous or next compile of a batch: failed, warned, the rest"}},
    {[](const Key& k) { return k == keyRight; },
     [](OutputView& v, const CompileRecords& r) { return goBy(v, r, 1); },
     {}},
    {[](const Key& k) { return k == keyTab; },
     [](OutputView& v, const CompileRecords& r) { return goBy(v, r, 1); },
     {"Tab, Shift+Tab", "The same as Right and Left"}},
    {[](const Key& k) { return k == keyShiftTab; },
     [](OutputView& v, const CompileRecords& r) { return goBy(v, r, -1); },
     {}},
    {[](const Key& k) { return k == keyEscape || k == keyF5; },
     [](OutputView&, const CompileRecords&) { return ViewAction::Leave; },
     {"Escape, F5", "Back to the browser"}},
    {[](const Key& k) { return k == keyF12; },
     [](OutputView&, const CompileRecords&) {
       // The name is relative, so the picture goes to the current working directory. It shows the
       // view as last drawn, since no step draws before returning.
       saveScreenshot("shot.bmp");
       return ViewAction::Stay;
     },
     {"F12", "Save the screen as shot.bmp"}},
    {[](const Key& k) { return k == keyClose; },
     [](OutputView&, const CompileRecords&) { return ViewAction::Close; },
     {}},
};

ViewAction outputViewKey(OutputView& view, const CompileRecords& records, const Key& key) {
  const ViewStep step = actionOfKey<ViewStep>(outputViewKeys, key, nullptr);
  // A key without an entry gives no step and leaves the view open and unchanged.
  return step ? step(view, records) : ViewAction::Stay;
}

std::vector<KeyListLine> outputViewKeyLines() {
  return keyLinesOf("Compiler output (F5)", outputViewKeys);
}
