// Text screen costs: clearing, printing a full screen, scrolling, copying and reading back.
// Unless a name says Presented, the window does nothing on present(), so its cost is excluded.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/screen/shown_page.h"
#include "platform/screen/text_screen.h"
#include "testing/window_headless.h"

struct NullWindow : WindowBackend {
  bool open(const std::string&, bool) override { return true; }
  void close() override {}
  void setCaption(const std::string&) override {}
  void present() override {}
  void beep() override {}
};

static NullWindow nullWindow;

static void openOn(WindowBackend& backend) {
  closeScreen();
  useWindowBackend(&backend);
  openScreen(false);
  setPages(1, 0);
}

static void printFullScreen() {
  static const std::string line = [] {
    std::string text;
    for (int i = 0; i < textColumns; ++i) text += char('!' + i % 90);
    return text;
  }();
  for (int row = 1; row <= textRows; ++row) {
    locate(row, 1);
    printText(line, false);
  }
}

static void BM_ClearPage(benchmark::State& state) {
  openOn(nullWindow);
  setColor(colorWhite, colorNavy, keepNone);
  for (auto _ : state) clearScreen();
  benchmark::DoNotOptimize(pagePixels(1).data());
}
BENCHMARK(BM_ClearPage);

static void BM_PrintFullScreen(benchmark::State& state) {
  openOn(nullWindow);
  for (auto _ : state) printFullScreen();
  state.SetItemsProcessed(state.iterations() * textColumns * textRows);
}
BENCHMARK(BM_PrintFullScreen);

static void BM_LineEndScroll(benchmark::State& state) {
  openOn(nullWindow);
  printFullScreen();
  for (auto _ : state) {
    locate(textRows, 1);
    printText("", true);
  }
}
BENCHMARK(BM_LineEndScroll);

static void BM_CopyPage(benchmark::State& state) {
  openOn(nullWindow);
  for (auto _ : state) copyPage();
}
BENCHMARK(BM_CopyPage);

// What the window thread does with a key's page: the selection moved by one row, two rows drawn.
static void BM_TakeChangedCellsSelectionMove(benchmark::State& state) {
  CellPage pages[2]{};
  for (int row = 0; row < textRows; ++row)
    for (int column = 0; column < textColumns; ++column)
      for (CellPage& page : pages)
        page.cells[row * textColumns + column].glyph = uint8_t('!' + column);
  for (int column = 0; column < textColumns; ++column) {
    pages[0].cells[8 * textColumns + column].background = colorNavy;
    pages[1].cells[9 * textColumns + column].background = colorNavy;
  }
  CellPage shown{};
  std::vector<uint32_t> pixels;
  takeChangedCells(pages[0], shown, pixels);
  int next = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(takeChangedCells(pages[next], shown, pixels));
    next ^= 1;
  }
}
BENCHMARK(BM_TakeChangedCellsSelectionMove);

// The window thread's share of a key that moves the selection: the logic copies its work page
// to the visible one, the window takes it and draws what changed. Arg 1 takes the rows handed
// over; arg 0 copies and compares the whole page, as for a page printed on directly.
static void BM_WindowTakesSelectionMove(benchmark::State& state) {
  openOn(nullWindow);
  printFullScreen();
  copyPage();
  CellPage taken, shownCells;
  std::vector<uint32_t> pixels(size_t(screenWidth) * screenHeight, colorBlack);
  std::vector<PixelRows> bands;
  const bool rowsOnly = state.range(0) == 1;
  int selected = 8;
  for (auto _ : state) {
    state.PauseTiming();
    setColor(colorWhite, colorBlack, keepNone);
    locate(selected + 1, 1);
    printText(std::string(textColumns, 'x'), false);
    selected = selected == 8 ? 9 : 8;
    setColor(colorWhite, colorNavy, keepNone);
    locate(selected + 1, 1);
    printText(std::string(textColumns, 'x'), false);
    copyPage();
    state.ResumeTiming();
    std::lock_guard<std::mutex> hold(screenLock());
    PageRows rows = takeVisibleRowsLocked(taken);
    if (!rowsOnly) {
      taken = screen.pages[screen.visiblePage];
      rows = allPageRows;
    }
    takeChangedCells(taken, rows, shownCells, pixels, bands);
    benchmark::DoNotOptimize(bands.data());
  }
}
BENCHMARK(BM_WindowTakesSelectionMove)->Arg(0)->Arg(1);

// A whole browser pass as the command loop does it: clear, print every cell, show.
static void BM_ClearPrintCopy(benchmark::State& state) {
  openOn(nullWindow);
  for (auto _ : state) {
    clearScreen();
    printFullScreen();
    copyPage();
  }
}
BENCHMARK(BM_ClearPrintCopy);

// The headless backend's present() copies the visible page; tests pay this per present.
static void BM_CopyPagePresentedHeadless(benchmark::State& state) {
  HeadlessWindow window;
  openOn(window);
  for (auto _ : state) {
    copyPage();
    state.PauseTiming();
    window.presented.clear();
    state.ResumeTiming();
  }
  closeScreen();
}
BENCHMARK(BM_CopyPagePresentedHeadless);

static void BM_ReadBackAllRows(benchmark::State& state) {
  openOn(nullWindow);
  printFullScreen();
  for (auto _ : state)
    for (int row = 1; row <= textRows; ++row)
      benchmark::DoNotOptimize(pageRowText(pagePixels(1), row));
}
BENCHMARK(BM_ReadBackAllRows);
