#include "platform/text_screen.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>

#include "platform/cp437.h"
#include "platform/font.h"
#include "platform/utf8_cells.h"
#include "platform/window_backend.h"

TextScreen screen;

static constexpr int pagePixels = screenWidth * screenHeight;
static constexpr int textPixelRows = textRows * cellHeight;  // rows 592 to 599 hold no text
static constexpr int titleLimit = 127;
static constexpr unsigned char cursorMarkByte = 255;

// Installed before the screen opens; atomic so a window thread may read it safely.
static std::atomic<WindowBackend*> installedBackend{nullptr};

std::mutex& screenLock() {
  static std::mutex lock;
  return lock;
}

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
  return screen.pages[0].size() == pagePixels && screen.pages[1].size() == pagePixels;
}

// Called with the screen lock held whenever the visible page has changed.
static void showVisiblePage() {
  ++screen.shownVersion;
  WindowBackend* backend = windowBackend();
  if (screen.open && backend) backend->present();
}

static uint32_t* workPixels() {
  return screen.pages[screen.workPage].data();
}

// What is known of each pixel row of each page: all one colour, or anything. With it clearing
// and copying skip the rows that already hold what they would write, so a screen redrawn the
// same way every 10 ms (the NOTICE screen) touches little more than its text.
struct RowFill {
  bool known = false;
  Color color = 0;
};
static RowFill rowFills[2][screenHeight];

static void markFilled(int page, int first, int count, Color color) {
  for (int y = first; y < first + count; ++y) rowFills[page][y] = RowFill{true, color};
}

static void markDrawn(int page, int first, int count) {
  for (int y = first; y < first + count; ++y) rowFills[page][y].known = false;
}

void forgetPageContents() {
  std::lock_guard<std::mutex> hold(screenLock());
  markDrawn(0, 0, screenHeight);
  markDrawn(1, 0, screenHeight);
}

void setTitle(const std::string& title) {
  std::lock_guard<std::mutex> hold(screenLock());
  screen.title = title.substr(0, titleLimit);
  WindowBackend* backend = windowBackend();
  if (screen.open && backend) backend->setCaption(screen.title);
}

static void resetScreenState() {
  for (auto& page : screen.pages) page.assign(pagePixels, colorBlack);
  markFilled(0, 0, screenHeight, colorBlack);
  markFilled(1, 0, screenHeight, colorBlack);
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
    for (auto& page : screen.pages) std::vector<uint32_t>().swap(page);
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
  std::lock_guard<std::mutex> hold(screenLock());
  if (keep != keepForeground) screen.foreground = foreground;
  if (keep != keepBackground) screen.background = background;
}

void locate(int row, int column) {
  std::lock_guard<std::mutex> hold(screenLock());
  screen.pendingLineFeed = false;
  if (row < 1 || row > textRows || column < 1 || column > textColumns) return;
  screen.cursorRow = row;
  screen.cursorColumn = column;
}

static void fillPixelRows(uint32_t* pixels, int firstRow, int rowCount, Color color) {
  std::fill_n(pixels + firstRow * screenWidth, rowCount * screenWidth, color);
}

// Moves the text area up by n rows; the band below the text never moves.
static void scrollUp(int n) {
  uint32_t* pixels = workPixels();
  RowFill* fills = rowFills[screen.workPage];
  if (n >= textRows) {
    fillPixelRows(pixels, 0, textPixelRows, screen.background);
    markFilled(screen.workPage, 0, textPixelRows, screen.background);
    return;
  }
  const int shift = n * cellHeight;
  std::memmove(pixels, pixels + shift * screenWidth,
               size_t(textPixelRows - shift) * screenWidth * sizeof(uint32_t));
  std::copy(fills + shift, fills + textPixelRows, fills);
  fillPixelRows(pixels, textPixelRows - shift, shift, screen.background);
  markFilled(screen.workPage, textPixelRows - shift, shift, screen.background);
}

// The cursor may stand below row 37 inside a print; a cell drawn there first scrolls.
static uint32_t* cursorCell() {
  if (screen.cursorRow > textRows) {
    scrollUp(screen.cursorRow - textRows);
    screen.cursorRow = textRows;
  }
  return workPixels() + (screen.cursorRow - 1) * cellHeight * screenWidth +
         (screen.cursorColumn - 1) * cellWidth;
}

static void advanceCursor() {
  if (++screen.cursorColumn > textColumns) {
    screen.cursorColumn = 1;
    ++screen.cursorRow;
  }
}

// inkMasks[bits][x]: all ones where pixel x of a glyph row with these bits is ink.
struct InkMasks {
  uint32_t rows[256][cellWidth];
  InkMasks() {
    for (int bits = 0; bits < 256; ++bits)
      for (int x = 0; x < cellWidth; ++x) rows[bits][x] = (bits & (0x80 >> x)) ? ~0u : 0u;
  }
};
static const InkMasks inkMasks;

// Draws glyphs on the cursor's row, pixel row by pixel row, then moves the cursor past them.
static void drawGlyphs(const unsigned char* bytes, int count) {
  uint32_t* row = cursorCell();
  markDrawn(screen.workPage, (screen.cursorRow - 1) * cellHeight, cellHeight);
  const Color background = screen.background;
  const Color difference = screen.foreground ^ background;
  for (int y = 0; y < cellHeight; ++y, row += screenWidth) {
    uint32_t* pixel = row;
    for (int i = 0; i < count; ++i, pixel += cellWidth) {
      const uint32_t* ink = inkMasks.rows[fontGlyphs[bytes[i]][y]];
      uint32_t cellRow[cellWidth];  // built apart from the page, so the compiler vectorises it
      for (int x = 0; x < cellWidth; ++x) cellRow[x] = background ^ (difference & ink[x]);
      std::memcpy(pixel, cellRow, sizeof cellRow);
    }
  }
  screen.cursorColumn += count - 1;
  advanceCursor();
}

static void drawCursorMark() {
  uint32_t* cell = cursorCell();
  markDrawn(screen.workPage, screen.cursorRow * cellHeight - 1, 1);
  std::fill_n(cell + (cellHeight - 1) * screenWidth, cellWidth, screen.foreground);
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
  unsigned char glyphs[textColumns];
  int count = 0;
  const int limit = columnsLeft();
  while (i < text.size() && count < limit && (controlsAsGlyphs || !movesWithoutDrawing(text[i]))) {
    const TextCell cell = cellAt(text, i);
    glyphs[count++] = cell.multibyte ? glyphOfCharacter(cell.character) : text[i];
    i += cell.size;
  }
  drawGlyphs(glyphs, count);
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
static void printCall(const std::string& text, bool controlsAsGlyphs) {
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

static void printWith(const std::string& text, bool lineEnd, bool controlsAsGlyphs) {
  std::lock_guard<std::mutex> hold(screenLock());
  if (!pagesReady() || (text.empty() && !lineEnd)) return;
  printCall(text, controlsAsGlyphs);
  if (lineEnd) printCall("\r\n", false);
  if (screen.workPage == screen.visiblePage) showVisiblePage();
}

void printText(const std::string& text, bool lineEnd) {
  printWith(text, lineEnd, false);
}

void printTextAsGlyphs(const std::string& text, bool lineEnd) {
  printWith(text, lineEnd, true);
}

void printGlyphs(const std::string& bytes) {
  std::lock_guard<std::mutex> hold(screenLock());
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
  std::lock_guard<std::mutex> hold(screenLock());
  if (!pagesReady()) return;
  const RowFill* fills = rowFills[screen.workPage];
  for (int y = 0; y < screenHeight; ++y) {
    if (!fills[y].known || fills[y].color != screen.background) {
      fillPixelRows(workPixels(), y, 1, screen.background);
    }
  }
  markFilled(screen.workPage, 0, screenHeight, screen.background);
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
  // Only rows that differ are written, and an unchanged page keeps its version, so a screen
  // redrawn the same way again costs the window no repaint.
  const uint32_t* from = screen.pages[screen.workPage].data();
  uint32_t* to = screen.pages[screen.visiblePage].data();
  const RowFill* fromFills = rowFills[screen.workPage];
  RowFill* toFills = rowFills[screen.visiblePage];
  const size_t rowBytes = screenWidth * sizeof(uint32_t);
  bool changed = false;
  for (int y = 0; y < screenHeight; ++y, from += screenWidth, to += screenWidth) {
    const bool sameFill =
        fromFills[y].known && toFills[y].known && fromFills[y].color == toFills[y].color;
    toFills[y] = fromFills[y];
    if (sameFill || std::memcmp(from, to, rowBytes) == 0) continue;
    std::memcpy(to, from, rowBytes);
    changed = true;
  }
  if (changed) {
    showVisiblePage();
  } else if (WindowBackend* backend = windowBackend(); screen.open && backend) {
    backend->present();  // still a page shown: a test backend counts them
  }
}

void beep() {
  if (WindowBackend* backend = windowBackend()) backend->beep();
}
