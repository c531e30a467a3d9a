#include "platform/text_screen.h"

#include <algorithm>
#include <cstring>

#include "platform/font.h"
#include "platform/window_backend.h"

TextScreen screen;

static constexpr int pagePixels = screenWidth * screenHeight;
static constexpr int textPixelRows = textRows * cellHeight;  // rows 592 to 599 hold no text
static constexpr int titleLimit = 127;
static constexpr int screenMode = 19;
static constexpr unsigned char cursorMarkByte = 255;

std::mutex& screenLock() {
  static std::mutex lock;
  return lock;
}

// Drawing needs both pages; before the first openScreen there are none.
static bool pagesReady() {
  return screen.pages[0].size() == pagePixels && screen.pages[1].size() == pagePixels;
}

// Called with the screen lock held whenever the visible page has changed.
static void showVisiblePage() {
  WindowBackend* backend = windowBackend();
  if (screen.open && backend) backend->present();
}

static uint32_t* workPixels() {
  return screen.pages[screen.workPage].data();
}

void setTitle(const std::string& title) {
  std::lock_guard<std::mutex> hold(screenLock());
  screen.title = title.substr(0, titleLimit);
  WindowBackend* backend = windowBackend();
  if (screen.open && backend) backend->setCaption(screen.title);
}

static void resetScreenState() {
  for (auto& page : screen.pages) page.assign(pagePixels, colorBlack);
  screen.workPage = 0;
  screen.visiblePage = 0;
  screen.cursorRow = 1;
  screen.cursorColumn = 1;
  screen.pendingLineFeed = false;
  screen.foreground = colorWhite;
  screen.background = colorBlack;
}

bool openScreen(int mode, int depth, int pageCount, bool fullscreen, int refresh) {
  (void)refresh;  // the display's default rate is the only one used
  if (mode != screenMode || depth != 24 || pageCount != 2) return false;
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
  if (n >= textRows) {
    fillPixelRows(pixels, 0, textPixelRows, screen.background);
    return;
  }
  const int shift = n * cellHeight;
  std::memmove(pixels, pixels + shift * screenWidth,
               size_t(textPixelRows - shift) * screenWidth * sizeof(uint32_t));
  fillPixelRows(pixels, textPixelRows - shift, shift, screen.background);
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

static void drawGlyph(unsigned char byte) {
  uint32_t* row = cursorCell();
  const Color foreground = screen.foreground;
  const Color difference = foreground ^ screen.background;
  const uint8_t* glyph = fontGlyphs[byte];
  for (int y = 0; y < cellHeight; ++y, row += screenWidth) {
    const unsigned bits = glyph[y];
    for (int x = 0; x < cellWidth; ++x) {
      const uint32_t ink = 0u - ((bits >> (7 - x)) & 1u);  // all ones where the glyph has a pixel
      row[x] = foreground ^ (difference & ~ink);
    }
  }
  advanceCursor();
}

static void drawCursorMark() {
  uint32_t* cell = cursorCell();
  std::fill_n(cell + (cellHeight - 1) * screenWidth, cellWidth, screen.foreground);
  advanceCursor();
}

// One call of the printer: the text of printText, or its line end.
static void printCall(const std::string& text) {
  if (text.empty()) return;
  if (screen.pendingLineFeed) {
    screen.pendingLineFeed = false;
    scrollUp(1);
    screen.cursorRow = textRows;
    screen.cursorColumn = 1;
  }
  // Whether the last byte that moved the cursor was a cell drawn at row 37, column 100.
  bool filledLastCell = false;
  auto drawCell = [&](auto draw) {
    draw();
    filledLastCell = screen.cursorRow == textRows + 1 && screen.cursorColumn == 1;
  };
  if (text.size() == 1 && static_cast<unsigned char>(text[0]) == cursorMarkByte) {
    drawCell(drawCursorMark);
  } else {
    for (const char c : text) {
      const unsigned char byte = static_cast<unsigned char>(c);
      switch (byte) {
        case 7:
          beep();  // moves nothing, so it does not count as the last byte
          break;
        case 8:
          if (screen.cursorColumn > 1) --screen.cursorColumn;
          filledLastCell = false;
          break;
        case 9:
          for (int n = 8 - (screen.cursorColumn - 1) % 8; n > 0; --n)
            drawCell([] { drawGlyph(' '); });
          break;
        case 10:
          ++screen.cursorRow;
          screen.cursorColumn = 1;
          filledLastCell = false;
          break;
        case 13:
          screen.cursorColumn = 1;
          filledLastCell = false;
          break;
        default:
          drawCell([byte] { drawGlyph(byte); });
      }
    }
  }
  if (screen.cursorRow <= textRows) return;
  if (filledLastCell) {
    screen.cursorRow = textRows;
    screen.cursorColumn = textColumns;
    screen.pendingLineFeed = true;
  } else {
    scrollUp(screen.cursorRow - textRows);
    screen.cursorRow = textRows;
  }
}

void printText(const std::string& text, bool lineEnd) {
  std::lock_guard<std::mutex> hold(screenLock());
  if (!pagesReady() || (text.empty() && !lineEnd)) return;
  printCall(text);
  if (lineEnd) printCall("\r\n");
  if (screen.workPage == screen.visiblePage) showVisiblePage();
}

void clearScreen() {
  std::lock_guard<std::mutex> hold(screenLock());
  if (!pagesReady()) return;
  fillPixelRows(workPixels(), 0, screenHeight, screen.background);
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
  screen.pages[screen.visiblePage] = screen.pages[screen.workPage];
  showVisiblePage();
}

void beep() {
  if (WindowBackend* backend = windowBackend()) backend->beep();
}
