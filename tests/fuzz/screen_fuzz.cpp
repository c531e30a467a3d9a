// Any bytes printed, any locate, colours, pages and clears on the headless screen: the cursor
// stays on the grid, a pending line feed stands at the bottom right cell, and the band of pixel
// rows 592 to 599 below the text changes only when a page is cleared or copied.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_screen.h"

constexpr int bandFirstRow = textRows * cellHeight;  // 592

static Color band[2];  // the colour each page's band must have

static bool bandIs(int page, Color color) {
  const std::vector<uint32_t>& pixels = pagePixels(page);
  for (size_t i = size_t(bandFirstRow) * screenWidth; i < pixels.size(); ++i) {
    if (pixels[i] != color) return false;
  }
  return true;
}

// Mostly values near the grid, sometimes any int at all.
static int coordinate(FuzzedDataProvider& input) {
  return input.ConsumeBool() ? input.ConsumeIntegralInRange(-2, 103) : input.ConsumeIntegral<int>();
}

static void applyOne(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 7)) {
    case 0:
    case 1:
      printText(input.ConsumeRandomLengthString(300), input.ConsumeBool());
      break;
    case 2: {
      const int row = coordinate(input);
      locate(row, coordinate(input));
      break;
    }
    case 3: {
      const Color foreground = input.ConsumeIntegral<uint32_t>();
      const Color background = input.ConsumeIntegral<uint32_t>();
      setColor(foreground, background, input.ConsumeIntegralInRange(-1, 3));
      break;
    }
    case 4:
      clearScreen();
      band[screen.workPage] = screen.background;
      break;
    case 5: {
      const int work = input.ConsumeIntegralInRange(-1, 2);
      setPages(work, input.ConsumeIntegralInRange(-1, 2));
      break;
    }
    case 6:
      copyPage();
      band[screen.visiblePage] = band[screen.workPage];
      break;
    case 7: {
      // A long run scrolls the text area many times over.
      const size_t count = input.ConsumeIntegralInRange<size_t>(1, 2000);
      printText(std::string(count, input.ConsumeIntegral<char>()), input.ConsumeBool());
      break;
    }
  }
}

static void checkState() {
  checkCursor();
  fuzzCheck(screen.workPage >= 0 && screen.workPage <= 1, "the work page is 0 or 1");
  fuzzCheck(screen.visiblePage >= 0 && screen.visiblePage <= 1, "the visible page is 0 or 1");
  fuzzCheck(bandIs(0, band[0]) && bandIs(1, band[1]),
            "pixel rows 592 to 599 change only by clearing or copying");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  freshScreen();
  band[0] = band[1] = colorBlack;
  FuzzedDataProvider input(data, size);
  for (int step = 0; step < 64 && input.remaining_bytes() > 0; ++step) {
    applyOne(input);
    checkState();
  }
  return 0;
}
