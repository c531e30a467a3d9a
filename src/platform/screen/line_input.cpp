#include "platform/screen/line_input.h"

#include <string_view>

#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"

constexpr int gridCells = textColumns * textRows;

// The line being edited and where its first character stands on screen. The start is a cell
// index counted from row 1, column 1; it goes negative once scrolling has moved it off the top.
// The line holds whole UTF-8 characters, one cell each; positions are byte offsets between them.
struct LineEdit {
  std::string line;
  size_t point = 0;  // the insertion point, 0 to line.size()
  long start = 0;
};

static long cellOf(const LineEdit& edit, size_t position) {
  return edit.start + long(cellCount(std::string_view(edit.line).substr(0, position)));
}

// The bytes of the character at a position, or "" at the end of the line.
static std::string characterAt(const std::string& line, size_t position) {
  return position < line.size() ? line.substr(position, cellAt(line, position).size) : "";
}

static void locateCell(long cell) {
  locate(int(cell / textColumns) + 1, int(cell % textColumns) + 1);
}

// Scrolls the text area until the cell is on the bottom row or above it.
static void bringIntoView(LineEdit& edit, long cell) {
  if (cell < gridCells) return;
  long rows = cell / textColumns - (textRows - 1);
  locate(textRows, 1);
  printText(std::string(size_t(rows), '\n'), false);  // line feeds on the last row scroll
  edit.start -= rows * textColumns;
}

// Prints bytes over the line's cells from a position on; cells above the top are skipped.
static void drawAt(LineEdit& edit, size_t position, std::string bytes) {
  long first = cellOf(edit, position);
  if (first < 0) {
    const size_t hidden = bytesOfCells(bytes, size_t(-first));
    if (hidden >= bytes.size()) return;
    bytes.erase(0, hidden);
    position += hidden;
  }
  bringIntoView(edit, cellOf(edit, position));
  first = cellOf(edit, position);
  // A lone 255 would be taken for the cursor mark; its glyph is blank anyway.
  if (bytes == "\xff") bytes = " ";
  locateCell(first);
  printText(bytes, false);
  long last = first + long(cellCount(bytes)) - 1;
  if (last >= gridCells) edit.start -= (last / textColumns - (textRows - 1)) * textColumns;
}

static void drawMark(LineEdit& edit) {
  bringIntoView(edit, cellOf(edit, edit.point));
  long cell = cellOf(edit, edit.point);
  if (cell < 0) return;
  locateCell(cell);
  printText("\xff", false);
  locateCell(cell);
}

static void insertBytes(LineEdit& edit, const std::string& bytes) {
  edit.line.insert(edit.point, bytes);
  drawAt(edit, edit.point, edit.line.substr(edit.point));
  edit.point += bytes.size();
}

// Redraws the line from the insertion point after one character went, blanking the freed cell.
static void closeGap(LineEdit& edit) {
  drawAt(edit, edit.point, edit.line.substr(edit.point) + " ");
}

// The insertion point moved by a number of characters, when the line has that many there.
static void moveByCells(LineEdit& edit, long cells) {
  const long at = long(cellCount(std::string_view(edit.line).substr(0, edit.point)));
  const long target = at + cells;
  if (target < 0 || target > long(cellCount(edit.line))) return;
  edit.point = bytesOfCells(edit.line, size_t(target));
}

static void insertTab(LineEdit& edit) {
  const size_t column = cellCount(std::string_view(edit.line).substr(0, edit.point));
  insertBytes(edit, std::string(8 - column % 8, ' '));
}

static void eraseBefore(LineEdit& edit) {
  if (edit.point == 0) return;
  const size_t start = cellStartBefore(edit.line, edit.point);
  edit.line.erase(start, edit.point - start);
  edit.point = start;
  closeGap(edit);
}

// At the end of the line there is nothing to delete: a beep says so.
static void eraseAt(LineEdit& edit) {
  if (edit.point == edit.line.size()) {
    beep();
    return;
  }
  edit.line.erase(edit.point, cellAt(edit.line, edit.point).size);
  closeGap(edit);
}

static void eraseLine(LineEdit& edit) {
  drawAt(edit, 0, std::string(cellCount(edit.line), ' '));
  edit.line.clear();
  edit.point = 0;
}

// The keys of line input: which keys a row takes and what it does to the line; a key no row
// takes is ignored.
struct LineKey {
  bool (*applies)(const Key& key);
  void (*act)(LineEdit& edit, const Key& key);
  bool ends = false;  // the input is over
};

static const LineKey lineKeys[] = {
    {[](const Key& k) { return k == "\r" || k == "\n"; }, nullptr, true},
    {isTypedText, insertBytes},
    {[](const Key& k) { return k == "\t"; }, [](LineEdit& e, const Key&) { insertTab(e); }},
    {[](const Key& k) { return k == keyBackspace; },
     [](LineEdit& e, const Key&) { eraseBefore(e); }},
    {[](const Key& k) { return k == keyDelete; }, [](LineEdit& e, const Key&) { eraseAt(e); }},
    {[](const Key& k) { return k == keyEscape; }, [](LineEdit& e, const Key&) { eraseLine(e); }},
    {[](const Key& k) { return k == keyLeft; },
     [](LineEdit& e, const Key&) { moveByCells(e, -1); }},
    {[](const Key& k) { return k == keyRight; },
     [](LineEdit& e, const Key&) { moveByCells(e, 1); }},
    {[](const Key& k) { return k == keyHome; }, [](LineEdit& e, const Key&) { e.point = 0; }},
    {[](const Key& k) { return k == keyEnd; },
     [](LineEdit& e, const Key&) { e.point = e.line.size(); }},
    {[](const Key& k) { return k == keyUp; },
     [](LineEdit& e, const Key&) { moveByCells(e, -textColumns); }},
    {[](const Key& k) { return k == keyDown; },
     [](LineEdit& e, const Key&) { moveByCells(e, textColumns); }},
};

// Acts on one key; true when it ends the input.
static bool editLine(LineEdit& edit, const Key& key) {
  for (const LineKey& row : lineKeys) {
    if (!row.applies(key)) continue;
    if (row.act) row.act(edit, key);
    return row.ends;
  }
  return false;
}

// Leaves the cursor after the line's last byte; past the bottom right cell that is the
// pending line feed that reprinting the last byte sets.
static void placeCursorAfter(LineEdit& edit) {
  long end = cellOf(edit, edit.line.size());
  if (end < gridCells) {
    if (end >= 0) locateCell(end);
    return;
  }
  const size_t last = cellStartBefore(edit.line, edit.line.size());
  drawAt(edit, last, edit.line.substr(last));
}

std::string inputLine(const std::string& prompt, bool addQuestion, bool addNewline) {
  // Carriage return alone makes the printer carry out a pending line feed and nothing more.
  if (screen.pendingLineFeed) printText("\r", false);
  printText(prompt, false);
  if (addQuestion) printText("? ", false);
  if (screen.pendingLineFeed) printText("\r", false);  // the line starts on the row below
  LineEdit edit;
  edit.start = long(screen.cursorRow - 1) * textColumns + (screen.cursorColumn - 1);
  for (;;) {
    drawMark(edit);
    Key key = waitForAnyKey();
    const std::string under = characterAt(edit.line, edit.point);
    drawAt(edit, edit.point, under.empty() ? " " : under);
    if (editLine(edit, key)) break;
  }
  placeCursorAfter(edit);
  if (addNewline) printText("\r\n", false);  // a line end, as printText would add it
  return edit.line;
}
