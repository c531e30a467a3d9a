/*
 * Runs the full-screen view of what the compiler printed, one compile at a time. Opening the view
 * sorts record indices into an order and builds the rows of the first one; runOutputView then
 * draws, waits for a key and applies it until a step returns something other than Stay. The view
 * holds indices and finished rows but not the records, so each call needs the same records the
 * view was opened on. Scrolling changes only top, while going to another compile rebuilds the
 * rows.
 */
#include "app/compile/output_view.h"

#include <algorithm>
#include <ctime>
#include <string>

#include "app/screen_keys.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"

static const char* const keysLine =
    "<Up/Down/PgUp/PgDn/Home/End> Scroll  <Left/Right> Other compile  <ESC> Back";
static const char* const noCompileText =
    "No compile yet. Enter compiles the selected level, F2 and F3 the levels shown; what the "
    "compiler says appears here.";

static void setForeground(Color color) {
  setColor(color, 0, keepBackground);
}

// Needs view.shown to be a valid place in view.order, so it must not be called when there are no
// records. The top goes back to 0 because the old position belonged to another compile's rows.
static void showRecord(OutputView& view, const CompileRecords& records) {
  const CompileRecord& record = records[view.order[view.shown]];
  view.rows = outputRows(keptOutputText(record.run.output), size_t(textColumns),
                         ownNamesOf(record.mapPath));
  view.top = 0;
}

OutputView openOutputView(const CompileRecords& records) {
  OutputView view;
  // Failed first, then those that printed warnings, then the rest, each in run order.
  const auto rank = [&](size_t i) {
    // Failure is tested first, so a compile that both failed and warned is listed once, among the
    // failed.
    return compileFailed(records[i]) ? 0 : compileWarned(records[i]) ? 1 : 2;
  };
  // One pass per rank keeps run order within each part: records that went fine, failed, warned,
  // failed give the order 1, 3, 2, 0.
  for (int part = 0; part < 3; ++part) {
    for (size_t i = 0; i < records.size(); ++i)
      if (rank(i) == part) view.order.push_back(i);
  }
  // Without records the order is empty, and showRecord would read past its end.
  if (!records.empty()) showRecord(view, records);
  return view;
}

// The highest top that still fills the page: 80 rows give 45, which shows rows 46 to 80. With 35
// rows or fewer it is 0; the test comes first because the unsigned subtraction would wrap.
static size_t lastTop(const OutputView& view) {
  return view.rows.size() > outputRowsShown ? view.rows.size() - outputRowsShown : 0;
}

// record is an index into records, not a place in the order, so its place has to be searched for.
// An index that is not there leaves the view as openOutputView made it, on the first compile.
OutputView openOutputViewAt(const CompileRecords& records, size_t record, size_t row) {
  OutputView view = openOutputView(records);
  for (size_t i = 0; i < view.order.size(); ++i) {
    if (view.order[i] != record) continue;
    view.shown = i;
    showRecord(view, records);
    // Has to follow showRecord, which resets top. Row 60 of 80 ends up at top 45, so the row is on
    // the page but not at its head.
    view.top = std::min(row, lastTop(view));
  }
  return view;
}

void scrollOutputView(OutputView& view, ptrdiff_t rows) {
  // The sum is signed so that one row up from top 0 gives -1 and is clamped to 0; unsigned, it
  // would wrap and jump to the end.
  view.top = size_t(std::clamp(ptrdiff_t(view.top) + rows, ptrdiff_t(0), ptrdiff_t(lastTop(view))));
}

void showOtherCompile(OutputView& view, const CompileRecords& records, ptrdiff_t places) {
  const ptrdiff_t shown = ptrdiff_t(view.shown) + places;
  // Stepping past either end does nothing and does not go round. With an empty order this also
  // returns every time, before showRecord could index it.
  if (shown < 0 || shown >= ptrdiff_t(view.order.size())) return;
  view.shown = size_t(shown);
  showRecord(view, records);
}

// Gives an empty text when the time cannot be converted. "HH:MM:SS" needs 9 bytes with its
// terminator, so it fits in 16.
static std::string clockText(std::time_t when) {
  std::tm local{};
  char text[16] = "";
  if (localtime_r(&when, &local) != nullptr) std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

// The end state, duration and start time are put together first and the path gets the room that
// remains, so a long path is what gives way.
static std::string headerText(const OutputView& view, const CompileRecords& records) {
  const CompileRecord& record = records[view.order[view.shown]];
  std::string after = "  " + compileEndText(record) + "  " + secondsText(record.run.duration) +
                      "  started " + clockText(record.run.startedAt);
  // The number is the place in the view's order, failed first, not the place in the run.
  if (records.size() > 1) {
    after += "  (" + std::to_string(view.shown + 1) + " of " + std::to_string(records.size()) + ")";
  }
  // Guards the unsigned subtraction: when the rest fills the row by itself, the path gets no room.
  const size_t room = after.size() < size_t(textColumns) ? textColumns - after.size() : 0;
  const std::string header = pathToFit(record.mapPath, room) + after;
  return header.substr(0, bytesOfCells(header, textColumns));
}

// Counts from 1: top 45 of 80 rows reads "rows 46-80 of 80", and last stops at the final row when
// the page is not full.
static std::string positionText(const OutputView& view) {
  if (view.rows.empty()) return "no output";
  const size_t last = std::min(view.top + outputRowsShown, view.rows.size());
  return "rows " + std::to_string(view.top + 1) + "-" + std::to_string(last) + " of " +
         std::to_string(view.rows.size());
}

// The keys on the left, the position on the right: the position stays whole however many rows
// there are, the keys give way to it.
static std::string keysRow(const std::string& position, size_t width) {
  // Cutting the position to the width first keeps the subtractions below from wrapping.
  const std::string right = position.substr(0, width);
  const size_t gap = 2;
  const size_t room = width - right.size() > gap ? width - right.size() - gap : 0;
  const std::string left = std::string(keysLine).substr(0, room);
  // The result is exactly width long. With width 40 and "rows 1-35 of 80", 15 long, the keys keep
  // 23 characters and 2 blanks separate the two.
  return left + std::string(width - left.size() - right.size(), ' ') + right;
}

void drawOutputView(const OutputView& view, const CompileRecords& records) {
  setColor(colorWhite, colorBlack, keepNone);
  clearScreen();
  setForeground(colorCyan);
  if (records.empty()) {
    printText("Compiler output", true);
    setForeground(colorWhite);
    locate(3, 1);
    printText(noCompileText, false);
  } else {
    printTextAsGlyphs(headerText(view, records), false);
    // Stops at the end of the page or of the output, whichever comes first.
    for (size_t i = 0; i < outputRowsShown && view.top + i < view.rows.size(); ++i) {
      const OutputRow& row = view.rows[view.top + i];
      // The header has screen row 1, so the rows run from 2 to 36.
      locate(int(i) + 2, 1);
      setForeground(row.marked ? colorYellow : colorWhite);
      printGlyphs(row.text);
    }
  }
  locate(textRows, 1);
  setForeground(colorCyan);
  const size_t width = size_t(textColumns) - 1;  // the last cell would scroll the screen
  printText(records.empty() ? "<ESC> Back" : keysRow(positionText(view), width), false);
  copyPage();
}

using ViewStep = ViewAction (*)(OutputView& view, const CompileRecords& records);

// Far enough to reach either end of any compile's rows.
static ptrdiff_t allRows(const OutputView& view) {
  // top never exceeds the row count, so this distance always suffices, and scrollOutputView clamps
  // the overshoot: with 80 rows, End from top 0 asks for 80 and gets 45.
  return ptrdiff_t(view.rows.size());
}

static ViewAction scrollBy(OutputView& view, ptrdiff_t rows) {
  scrollOutputView(view, rows);
  return ViewAction::Stay;
}

static ViewAction goBy(OutputView& view, const CompileRecords& records, ptrdiff_t places) {
  showOtherCompile(view, records, places);
  return ViewAction::Stay;
}

// Each entry holds a test for the key, the step it runs and its help text. Where two keys share a
// help line, the first entry carries it for both and the second leaves it empty, so removing the
// first would lose the help of the other. The steps capture nothing, which lets them convert to
// the plain function pointer ViewStep.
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
       saveScreenshot("shot.bmp");
       return ViewAction::Stay;
     },
     {"F12", "Save the screen as shot.bmp"}},
    {[](const Key& k) { return k == keyClose; },
     [](OutputView&, const CompileRecords&) { return ViewAction::Close; },
     {}},
};

// A key that no entry matches yields nullptr, and the view stays as it is.
ViewAction outputViewKey(OutputView& view, const CompileRecords& records, const Key& key) {
  const ViewStep step = actionOfKey<ViewStep>(outputViewKeys, key, nullptr);
  return step ? step(view, records) : ViewAction::Stay;
}

// Built from the same table that handles the keys, so a changed entry changes its help with it.
std::vector<KeyListLine> outputViewKeyLines() {
  return keyLinesOf("Compiler output (F5)", outputViewKeys);
}

// Takes the view by value, so scrolling and switching end with the loop and the next opening
// starts afresh. Both Leave and Close end it; the result tells the caller which of the two it was.
static bool runOutputView(OutputView view, const CompileRecords& records) {
  for (;;) {
    drawOutputView(view, records);
    const ViewAction action = outputViewKey(view, records, waitForAnyKey());
    if (action != ViewAction::Stay) return action == ViewAction::Close;
  }
}

bool showOutputView(const CompileRecords& records) {
  return runOutputView(openOutputView(records), records);
}

bool showOutputViewAt(const CompileRecords& records, size_t record, size_t row) {
  return runOutputView(openOutputViewAt(records, record, row), records);
}
