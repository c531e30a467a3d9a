// The key queue the window fills, the logic's polls of it, and line input on the work page.
#include "platform/screen/keyboard.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <string_view>
#include <thread>

#include "platform/screen/text_screen.h"
#include "platform/screen/utf8_cells.h"
#include "platform/screen/window_backend.h"

// A ring of 16 slots: one always stays free, so at most 15 keys wait.
constexpr int queueSlots = 16;
static Key keyRing[queueSlots];
static int ringHead = 0;  // the oldest pending key
static int ringTail = 0;  // the slot the next key goes to

constexpr int gridCells = textColumns * textRows;

// Signalled when a key is queued or the wait is woken for another reason, after the change made
// under the screen lock.
// Never destroyed: a watch's thread may still signal it while the process runs its exit.
static std::condition_variable& keyOrWake = *new std::condition_variable;
static bool wakePending = false;
// A backend that feeds keys from pump() is pumped again this often while nothing is pending.
constexpr auto pumpInterval = std::chrono::milliseconds(5);

void queueKey(const Key& key) {
  if (key.empty()) return;
  {
    std::lock_guard<std::mutex> lock(screenLock());
    int next = (ringTail + 1) % queueSlots;
    if (next == ringHead) ringHead = (ringHead + 1) % queueSlots;  // full: lose the oldest
    keyRing[ringTail] = key;
    ringTail = next;
  }
  // Unlocked: a logic thread woken under the lock would only wait for it again.
  keyOrWake.notify_all();
}

void clearKeyQueue() {
  std::lock_guard<std::mutex> lock(screenLock());
  ringHead = ringTail = 0;
  wakePending = false;
}

// The oldest pending key, with the screen lock held; empty when none is pending.
static Key takeKey() {
  if (ringHead == ringTail) return Key();
  Key key = std::move(keyRing[ringHead]);
  ringHead = (ringHead + 1) % queueSlots;
  return key;
}

Key readKey() {
  // A test backend feeds keys here; it takes the lock itself through queueKey.
  if (WindowBackend* backend = windowBackend()) backend->pump();
  std::lock_guard<std::mutex> lock(screenLock());
  return takeKey();
}

void wakeKeyWait() {
  {
    std::lock_guard<std::mutex> lock(screenLock());
    wakePending = true;
  }
  keyOrWake.notify_all();
}

Key waitForKeyOrWake() {
  for (;;) {
    WindowBackend* backend = windowBackend();
    if (backend) backend->pump();
    std::unique_lock<std::mutex> lock(screenLock());
    if (ringHead != ringTail) return takeKey();
    if (wakePending) {
      wakePending = false;
      return Key();
    }
    // The window thread signals every key it queues; only a backend whose keys come from
    // pump() needs pumping again.
    if (backend && backend->keysComeFromPump()) {
      keyOrWake.wait_for(lock, pumpInterval);
    } else {
      keyOrWake.wait(lock);
    }
  }
}

Key waitForAnyKey() {
  for (;;) {
    Key key = waitForKeyOrWake();
    if (!key.empty()) return key;
  }
}

Key takeQueuedKey(const std::vector<Key>& wanted) {
  WindowBackend* backend = windowBackend();
  std::unique_lock<std::mutex> lock(screenLock());
  if (ringHead == ringTail && backend) {
    // A test backend feeds its next key only into an empty queue, as readKey takes them.
    lock.unlock();
    backend->pump();
    lock.lock();
  }
  for (int slot = ringHead; slot != ringTail; slot = (slot + 1) % queueSlots) {
    if (std::find(wanted.begin(), wanted.end(), keyRing[slot]) == wanted.end()) continue;
    Key key = std::move(keyRing[slot]);
    // The keys after it move up one slot, so the others stay in order.
    for (int next = (slot + 1) % queueSlots; next != ringTail; next = (next + 1) % queueSlots) {
      keyRing[slot] = std::move(keyRing[next]);
      slot = next;
    }
    ringTail = slot;
    return key;
  }
  return Key();
}

bool keyPending(const std::vector<Key>& wanted) {
  std::lock_guard<std::mutex> lock(screenLock());
  for (int slot = ringHead; slot != ringTail; slot = (slot + 1) % queueSlots) {
    if (std::find(wanted.begin(), wanted.end(), keyRing[slot]) != wanted.end()) return true;
  }
  return false;
}

bool isTypedText(const Key& key) {
  if (key.size() == 1) return key[0] >= 32 && key[0] <= 126;
  return isOneTypedCharacter(key);
}

void sleepMs(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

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

// Acts on one key; true when it ends the input.
static bool editLine(LineEdit& edit, const Key& key) {
  std::string& line = edit.line;
  if (key == "\r" || key == "\n") return true;
  if (isTypedText(key)) {
    insertBytes(edit, key);
  } else if (key == "\t") {
    const size_t column = cellCount(std::string_view(line).substr(0, edit.point));
    insertBytes(edit, std::string(8 - column % 8, ' '));
  } else if (key == keyBackspace) {
    if (edit.point == 0) return false;
    const size_t start = cellStartBefore(line, edit.point);
    line.erase(start, edit.point - start);
    edit.point = start;
    closeGap(edit);
  } else if (key == keyDelete) {
    if (edit.point == line.size()) {
      beep();
      return false;
    }
    line.erase(edit.point, cellAt(line, edit.point).size);
    closeGap(edit);
  } else if (key == keyEscape) {
    drawAt(edit, 0, std::string(cellCount(line), ' '));
    line.clear();
    edit.point = 0;
  } else if (key == keyLeft) {
    moveByCells(edit, -1);
  } else if (key == keyRight) {
    moveByCells(edit, 1);
  } else if (key == keyHome) {
    edit.point = 0;
  } else if (key == keyEnd) {
    edit.point = line.size();
  } else if (key == keyUp) {
    moveByCells(edit, -textColumns);
  } else if (key == keyDown) {
    moveByCells(edit, textColumns);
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
