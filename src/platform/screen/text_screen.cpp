#include "platform/screen/text_screen.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "platform/screen/cp437.h"
#include "platform/screen/font.h"
#include "platform/screen/shown_page.h"
#include "platform/screen/utf8_cells.h"
#include "platform/screen/window_backend.h"

TextScreen screen;

static constexpr int titleLimit = 127;
static constexpr unsigned char cursorMarkByte = 255;

// Installed before the screen opens; atomic so a window thread may read it safely.
static std::atomic<WindowBackend*> installedBackend{nullptr};

std::mutex& screenLock() {
  static std::mutex lock;
  return lock;
}

// Whether this thread holds the lock for a run of drawing calls.
static thread_local bool drawingHeld = false;

ScreenDrawing::ScreenDrawing() : outermost(!drawingHeld) {
  if (!outermost) return;
  screenLock().lock();
  drawingHeld = true;
}

ScreenDrawing::~ScreenDrawing() {
  if (!outermost) return;
  drawingHeld = false;
  screenLock().unlock();
}

// The screen lock for one drawing call, unless a run of them holds it already.
struct DrawingLock {
  std::unique_lock<std::mutex> hold{screenLock(), std::defer_lock};
  DrawingLock() {
    if (!drawingHeld) hold.lock();
  }
};

void useWindowBackend(WindowBackend* backend) {
  if (installedBackend.exchange(backend) == backend) return;
  // A window of the previous backend is no longer the screen's; never draw to it again.
  std::lock_guard<std::mutex> hold(screenLock());
  screen.open = false;
}

WindowBackend* windowBackend() {
  return installedBackend.load();
}

// Drawing needs both pages; before the first openScreen there are none.
static bool pagesReady() {
  return screen.pagesMade;
}

// Called with the screen lock held whenever the visible page has changed, with the rows that did.
static void showVisiblePage(PageRows changed = allPageRows) {
  screen.rowsToTake |= changed;
  ++screen.shownVersion;
  WindowBackend* backend = windowBackend();
  if (screen.open && backend) backend->present();
}

static Cell* workCells() {
  return screen.pages[screen.workPage].cells.data();
}

void setTitle(const std::string& title) {
  std::lock_guard<std::mutex> hold(screenLock());
  screen.title = title.substr(0, titleLimit);
  WindowBackend* backend = windowBackend();
  if (screen.open && backend) backend->setCaption(screen.title);
}

static void resetScreenState() {
  for (auto& page : screen.pages) page = CellPage();
  screen.rowsToTake = allPageRows;
  screen.pagesMade = true;
  screen.workPage = 0;
  screen.visiblePage = 0;
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  screen.pendingLineFeed = false;
  screen.foreground = colorWhite;
  screen.background = colorBlack;
}

bool openScreen(bool fullscreen) {
  WindowBackend* backend = windowBackend();
  if (!backend) return false;
  closeScreen();  // a second open starts from a fresh window
  std::string title;
  {
    // Pages exist before the window does, so its first repaint has something to show.
    std::lock_guard<std::mutex> hold(screenLock());
    resetScreenState();
    title = screen.title;
  }
  // The backend may start a window thread that takes the lock, so open it unlocked.
  bool openedFullscreen = fullscreen;
  bool opened = backend->open(title, fullscreen);
  if (!opened) {
    openedFullscreen = !fullscreen;
    opened = backend->open(title, openedFullscreen);
  }
  std::lock_guard<std::mutex> hold(screenLock());
  if (!opened) {
    screen.pagesMade = false;
    return false;
  }
  screen.fullscreen = openedFullscreen;
  screen.open = true;
  showVisiblePage();
  return true;
}

void closeScreen() {
  {
    std::lock_guard<std::mutex> hold(screenLock());
    if (!screen.open) return;
    screen.open = false;
  }
  // Unlocked: closing may join a window thread that is waiting for the lock.
  if (WindowBackend* backend = windowBackend()) backend->close();
}

void setColor(Color foreground, Color background, int keep) {
  const DrawingLock hold;
  if (keep != keepForeground) screen.foreground = foreground;
  if (keep != keepBackground) screen.background = background;
}

void locate(int row, int column) {
  const DrawingLock hold;
  screen.pendingLineFeed = false;
  if (row < 1 || row > textRows || column < 1 || column > textColumns) return;
  screen.cursorRow = row;
  screen.cursorColumn = column;
}

// A glyph without ink is kept as a blank, whatever its colours: it looks the same.
struct BlankGlyphs {
  bool blank[256];
  unsigned char stored[256];  // the glyph a cell keeps: a space for each blank one
  BlankGlyphs() {
    for (int glyph = 0; glyph < 256; ++glyph) {
      blank[glyph] = true;
      for (int y = 0; y < cellHeight; ++y) blank[glyph] = blank[glyph] && fontGlyphs[glyph][y] == 0;
      stored[glyph] = blank[glyph] ? ' ' : static_cast<unsigned char>(glyph);
    }
  }
};
static const BlankGlyphs blankGlyphs;

static void fillCellRows(Cell* cells, int firstRow, int rowCount, Color color) {
  if (rowCount <= 0) return;
  Cell* first = cells + firstRow * textColumns;
  std::fill_n(first, textColumns, Cell{color, color});
  // The other rows copy the first as bytes, much faster than storing each cell's fields.
  for (int row = 1; row < rowCount; ++row) {
    std::copy_n(first, textColumns, first + row * textColumns);
  }
}

// Moves the text area up by n rows; the band below the text never moves.
static void scrollUp(int n) {
  Cell* cells = workCells();
  if (n >= textRows) {
    fillCellRows(cells, 0, textRows, screen.background);
    return;
  }
  std::copy(cells + n * textColumns, cells + textRows * textColumns, cells);
  fillCellRows(cells, textRows - n, n, screen.background);
}

// The cursor may stand below row 37 inside a print; a cell drawn there first scrolls.
static Cell* cursorCell() {
  if (screen.cursorRow > textRows) {
    scrollUp(screen.cursorRow - textRows);
    screen.cursorRow = textRows;
  }
  return workCells() + (screen.cursorRow - 1) * textColumns + (screen.cursorColumn - 1);
}

static void advanceCursor() {
  if (++screen.cursorColumn > textColumns) {
    screen.cursorColumn = 1;
    ++screen.cursorRow;
  }
}

// Stores glyphs in the current colours, each cell a whole copy of one of two made here, without
// a branch: names and spaces alternate too often for one to be guessed right.
struct GlyphPen {
  Cell made[2] = {{screen.foreground, screen.background}, {screen.background, screen.background}};
  void store(Cell& cell, unsigned char glyph) const {
    std::memcpy(&cell, &made[blankGlyphs.blank[glyph]], sizeof(Cell));
    cell.glyph = blankGlyphs.stored[glyph];
  }
};

static void moveCursorPast(int cells) {
  screen.cursorColumn += cells - 1;
  advanceCursor();
}

// Puts glyphs into the cursor's row, then moves the cursor past them.
static void drawGlyphs(const unsigned char* bytes, int count) {
  Cell* cell = cursorCell();
  const GlyphPen pen;
  for (int i = 0; i < count; ++i) pen.store(cell[i], bytes[i]);
  moveCursorPast(count);
}

static void drawCursorMark() {
  Cell* cell = cursorCell();
  cell->marked = true;
  cell->mark = screen.foreground;
  advanceCursor();
}

static bool movesWithoutDrawing(unsigned char byte) {
  return byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13;
}

static int columnsLeft() {
  return textColumns - screen.cursorColumn + 1;
}

// Whether the cells just drawn ended in row 37, column 100 (the cursor went below the text).
static bool filledLastCell() {
  return screen.cursorRow == textRows + 1 && screen.cursorColumn == 1;
}

// A character that code page 437 lacks shows as a small square, so it is seen to be there.
static constexpr unsigned char standInGlyph = 254;

static unsigned char glyphOfCharacter(char32_t character) {
  const int glyph = cp437Glyph(character);
  return glyph < 0 ? standInGlyph : static_cast<unsigned char>(glyph);
}

// Draws the cells from bytes[i] on, up to the end of the row or, unless every byte is to show
// as a glyph, the next byte that moves without drawing, in one sweep; returns the position
// after them.
static size_t drawCellRun(std::string_view text, size_t i, bool controlsAsGlyphs) {
  Cell* cells = cursorCell();
  const GlyphPen pen;
  int count = 0;
  const int limit = columnsLeft();
  while (i < text.size() && count < limit) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {  // ASCII, the usual case, at once
      if (!controlsAsGlyphs && movesWithoutDrawing(byte)) break;
      pen.store(cells[count++], byte);
      ++i;
      continue;
    }
    const TextCell cell = multibyteCellAt(text, i);
    pen.store(cells[count++], cell.multibyte ? glyphOfCharacter(cell.character) : byte);
    i += cell.size;
  }
  moveCursorPast(count);
  return i;
}

// Prints the bytes by the printing rules, each UTF-8 character in one cell, or with every byte
// as its glyph; true when the last cursor move filled the last cell.
static bool printBytes(std::string_view text, bool controlsAsGlyphs) {
  bool filled = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char byte = text[i];
    if (controlsAsGlyphs || !movesWithoutDrawing(byte)) {
      i = drawCellRun(text, i, controlsAsGlyphs);
      filled = filledLastCell();
      continue;
    }
    ++i;
    switch (byte) {
      case 7:
        beep();  // moves nothing, so it does not count as the last byte
        break;
      case 8:
        if (screen.cursorColumn > 1) --screen.cursorColumn;
        filled = false;
        break;
      case 9: {
        static const unsigned char blanks[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
        for (int n = 8 - (screen.cursorColumn - 1) % 8; n > 0;) {
          const int count = std::min(n, columnsLeft());
          drawGlyphs(blanks, count);
          filled = filledLastCell();
          n -= count;
        }
        break;
      }
      case 10:
        ++screen.cursorRow;
        screen.cursorColumn = 1;
        filled = false;
        break;
      case 13:
        screen.cursorColumn = 1;
        filled = false;
        break;
    }
  }
  return filled;
}

// One call of the printer: the text of printText, or its line end.
static void printCall(std::string_view text, bool controlsAsGlyphs) {
  if (text.empty()) return;
  if (screen.pendingLineFeed) {
    screen.pendingLineFeed = false;
    scrollUp(1);
    screen.cursorRow = textRows;
    screen.cursorColumn = 1;
  }
  bool filled;
  if (!controlsAsGlyphs && text.size() == 1 &&
      static_cast<unsigned char>(text[0]) == cursorMarkByte) {
    drawCursorMark();
    filled = filledLastCell();
  } else {
    filled = printBytes(text, controlsAsGlyphs);
  }
  if (screen.cursorRow <= textRows) return;
  if (filled) {
    screen.cursorRow = textRows;
    screen.cursorColumn = textColumns;
    screen.pendingLineFeed = true;
  } else {
    scrollUp(screen.cursorRow - textRows);
    screen.cursorRow = textRows;
  }
}

static void printWith(std::string_view text, bool lineEnd, bool controlsAsGlyphs) {
  const DrawingLock hold;
  if (!pagesReady() || (text.empty() && !lineEnd)) return;
  printCall(text, controlsAsGlyphs);
  if (lineEnd) printCall("\r\n", false);
  if (screen.workPage == screen.visiblePage) showVisiblePage();
}

void printText(std::string_view text, bool lineEnd) {
  printWith(text, lineEnd, false);
}

void printTextAsGlyphs(std::string_view text, bool lineEnd) {
  printWith(text, lineEnd, true);
}

void printGlyphs(std::string_view bytes) {
  const DrawingLock hold;
  if (!pagesReady() || bytes.empty() || screen.pendingLineFeed) return;
  drawCellRun(bytes, 0, true);
  if (filledLastCell()) {  // stays on the last cell, as printing there does
    screen.cursorRow = textRows;
    screen.cursorColumn = textColumns;
    screen.pendingLineFeed = true;
  }
  if (screen.workPage == screen.visiblePage) showVisiblePage();
}

void clearScreen() {
  const DrawingLock hold;
  if (!pagesReady()) return;
  fillCellRows(workCells(), 0, textRows, screen.background);
  screen.pages[screen.workPage].band = screen.background;
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  screen.pendingLineFeed = false;
  if (screen.workPage == screen.visiblePage) showVisiblePage();
}

void setPages(int work, int visible) {
  if (work < 0 || work > 1 || visible < 0 || visible > 1) return;
  std::lock_guard<std::mutex> hold(screenLock());
  const bool shown = visible != screen.visiblePage;
  screen.workPage = work;
  screen.visiblePage = visible;
  if (shown && pagesReady()) showVisiblePage();
}

void copyPage() {
  std::lock_guard<std::mutex> hold(screenLock());
  if (!pagesReady() || screen.workPage == screen.visiblePage) return;
  // An unchanged page keeps its version, so a screen redrawn the same way again costs the
  // window no repaint; a changed one hands the window only the rows that changed.
  CellPage& to = screen.pages[screen.visiblePage];
  const CellPage& from = screen.pages[screen.workPage];
  const PageRows changed = differingRows(from, to);
  if (changed != 0) {
    copyPageRows(from, changed, to);
    showVisiblePage(changed);
  } else if (WindowBackend* backend = windowBackend(); screen.open && backend) {
    backend->present();  // still a page shown: a test backend counts them
  }
}

PageRows takeVisibleRowsLocked(CellPage& taken, PageRows alsoRows) {
  const PageRows rows = screen.rowsToTake | alsoRows;
  screen.rowsToTake = 0;
  copyPageRows(screen.pages[screen.visiblePage], rows, taken);
  return rows;
}

// Each page's pixels as last asked for, and the cells they show.
struct DrawnPage {
  CellPage cells;
  std::vector<uint32_t> pixels;
};
static DrawnPage drawnPages[2];

const std::vector<uint32_t>& pagePixelsLocked(int page) {
  DrawnPage& drawn = drawnPages[page & 1];
  takeChangedCells(screen.pages[page & 1], drawn.cells, drawn.pixels);
  return drawn.pixels;
}

const std::vector<uint32_t>& pagePixels(int page) {
  std::lock_guard<std::mutex> hold(screenLock());
  return pagePixelsLocked(page);
}

void beep() {
  if (WindowBackend* backend = windowBackend()) backend->beep();
}
