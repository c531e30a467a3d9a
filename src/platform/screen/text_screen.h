// The text screen: two pages of a 100 x 37 grid of 8 x 16 cells on an 800 x 600 image, a cursor
// shared by both pages, and the window that shows the visible page. A page is kept as its cells;
// only the window, the screenshot and tests turn cells into pixels.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

using Color = uint32_t;  // 0xAARRGGBB; the alpha byte is stored but never blended

constexpr int screenWidth = 800;
constexpr int screenHeight = 600;
constexpr int textColumns = 100;
constexpr int textRows = 37;
constexpr int cellWidth = 8;
constexpr int cellHeight = 16;

constexpr Color colorWhite = 0xFFFFFFFF;
constexpr Color colorBlack = 0xFF000000;
constexpr Color colorNavy = 0xFF000080;
constexpr Color colorCyan = 0xFF00FFFF;
constexpr Color colorYellow = 0xFFFFFF00;
constexpr Color colorGreen = 0xFF00FF00;
constexpr Color colorLightRed = 0xFFFF6060;
constexpr Color colorMagenta = 0xFFFF00FF;

// setColor's keep argument.
constexpr int keepNone = 0;        // set both colours
constexpr int keepForeground = 1;  // set the background only
constexpr int keepBackground = 2;  // set the foreground only

// One cell as printed: its glyph in its colours, and the input cursor mark over its bottom pixel
// row. A glyph without ink is stored as a space in the background colour, so cells that look
// alike compare equal.
struct Cell {
  Color foreground = colorBlack;
  Color background = colorBlack;
  Color mark = colorBlack;  // the cursor mark's colour, when marked
  uint8_t glyph = ' ';
  bool marked = false;
  uint16_t unused = 0;  // named padding, always zero, so that rows of cells compare as bytes
  bool operator==(const Cell&) const = default;
};
static_assert(std::has_unique_object_representations_v<Cell>);

// A page: its cells row by row, and the colour of pixel rows 592 to 599, below the text.
struct CellPage {
  std::array<Cell, textRows * textColumns> cells{};
  Color band = colorBlack;
  bool operator==(const CellPage&) const = default;
};

// A set of a page's rows: bit r - 1 for text row r, bit 37 for the band below the text.
using PageRows = uint64_t;
constexpr PageRows bandRow = PageRows(1) << textRows;
constexpr PageRows allPageRows = (bandRow << 1) - 1;

struct TextScreen {
  std::string title;
  bool fullscreen = false;
  bool open = false;
  CellPage pages[2];
  bool pagesMade = false;  // from an openScreen that succeeded on
  int workPage = 0;
  int visiblePage = 0;
  int cursorRow = 1;
  int cursorColumn = 1;
  bool pendingLineFeed = false;
  Color foreground = colorWhite;
  Color background = colorBlack;
  uint64_t shownVersion = 0;  // changes whenever what the window shows may have changed
  // The visible page's rows changed since the window last took them; the window takes them,
  // so that a key costs it the rows the key changed, not the page.
  PageRows rowsToTake = allPageRows;
};

extern TextScreen screen;

struct WindowBackend;
// The backend the text screen drives; the program installs the SDL one, tests the headless one.
void useWindowBackend(WindowBackend* backend);
WindowBackend* windowBackend();

// Serialises drawing, repainting and the key queue between the logic and window threads.
std::mutex& screenLock();

// Holds the screen lock over a run of drawing calls on this thread (setColor, locate, the
// prints, clearScreen), which then take it no more: one lock for a row of several prints.
// Nothing that takes the lock by itself (copyPage, keys, a prompt, the pixels) may run inside.
struct ScreenDrawing {
  ScreenDrawing();
  ~ScreenDrawing();
  ScreenDrawing(const ScreenDrawing&) = delete;
  ScreenDrawing& operator=(const ScreenDrawing&) = delete;
  bool outermost;  // a run inside another leaves the lock to it
};

void setTitle(const std::string& title);
// The window at the display's own refresh rate, in the other mode when the one asked for fails.
bool openScreen(bool fullscreen);
void closeScreen();  // ends the window (tests and process exit)
void setColor(Color foreground, Color background, int keep);
void locate(int row, int column);
void printText(std::string_view text, bool lineEnd);
// printText with the bytes 7, 8, 9, 10 and 13 shown as their glyphs too: for names, whose bytes
// must never move the cursor. It wraps and scrolls as printText does; the line end still acts.
void printTextAsGlyphs(std::string_view text, bool lineEnd);
// Every cell as its glyph, as printText draws it but with control bytes shown as glyphs too,
// from the cursor to the row's end at most; the rest is cut off and nothing scrolls.
void printGlyphs(std::string_view bytes);
void clearScreen();
void setPages(int work, int visible);
void copyPage();
// The page's 800 x 600 pixels, row by row, as the window shows them; drawn afresh only where
// cells changed since the last call. The first takes the screen lock, the second expects it held.
const std::vector<uint32_t>& pagePixels(int page);
const std::vector<uint32_t>& pagePixelsLocked(int page);
// The window's side of the hand-off: copies into taken the visible page's rows that changed
// since the last take, and the rows named besides, and returns them all. Expects the screen lock
// held.
PageRows takeVisibleRowsLocked(CellPage& taken, PageRows alsoRows = 0);
void beep();
