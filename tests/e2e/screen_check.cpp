// Shows known text in several colours in the real window, saves the page it drew, then echoes
// every key it receives as hex bytes, one key a line, on stdout and on the screen, until the
// close key has come twice. The first close key changes the caption.
#include <cstdio>
#include <string>

#include "backends/sdl/window_sdl.h"
#include "backends/x11/window_x11.h"
#include "platform/screen/first_window.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/screenshot.h"
#include "platform/screen/text_screen.h"

static std::string byteRange(int first, int last) {
  std::string text;
  for (int b = first; b <= last; ++b) text += char(b);
  return text;
}

static void drawKnownText() {
  setColor(colorWhite, colorBlack, keepNone);
  clearScreen();
  printText("bakeUI screen check", true);
  setColor(colorCyan, colorNavy, keepNone);
  printText("Cyan on navy: 0123456789 " + byteRange(33, 47) + byteRange(58, 64), true);
  setColor(colorYellow, colorBlack, keepNone);
  printText("The quick brown fox jumps over the lazy dog", true);
  setColor(colorGreen, 0, keepBackground);
  printText("green ", false);
  setColor(colorMagenta, 0, keepBackground);
  printText("magenta ", false);
  setColor(colorLightRed, colorWhite, keepNone);
  printText("light red on white", true);
  setColor(colorWhite, colorBlack, keepNone);
  printText(byteRange(128, 227), false);  // exactly one row: the next print starts on row 6
  printText(byteRange(228, 254) + byteRange(1, 6) + byteRange(14, 31) + "\x7f", true);
  locate(37, 1);
  printText("bottom row", false);
  locate(37, 91);
  printText("right edge", false);  // fills the bottom right cell without scrolling
}

static std::string hexBytes(const Key& key) {
  std::string text;
  char hex[4];
  for (unsigned char byte : key) {
    std::snprintf(hex, sizeof hex, "%02x", byte);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

// Arguments: [--fullscreen] [a path for the drawn page as a BMP]
int main(int argc, char** argv) {
  bool fullscreen = argc > 1 && std::string(argv[1]) == "--fullscreen";
  const char* pagePath = argc > 1 + fullscreen ? argv[1 + fullscreen] : nullptr;
  static FirstWindowThatOpens window(
      {x11WindowBackend(), sdlWindowBackend()});  // as the program does
  useWindowBackend(&window);
  setTitle("bakeUI screen check");
  if (!openScreen(fullscreen)) {
    std::fprintf(stderr, "screen_check: no window could be opened\n");
    return 1;
  }
  setPages(1, 0);
  drawKnownText();
  copyPage();
  if (pagePath) saveScreenshot(pagePath);
  std::printf("ready\n");
  std::fflush(stdout);
  int closeKeys = 0;
  for (int count = 1; closeKeys < 2; ++count) {
    Key key = readKey();
    if (key.empty()) {
      sleepMs(5);
      --count;
      continue;
    }
    std::printf("%s\n", hexBytes(key).c_str());
    std::fflush(stdout);
    // Each key also changes the page, so the window must repaint to show it.
    locate(8 + (count - 1) % 28, 1);
    printText("key " + std::to_string(count) + ": " + hexBytes(key), false);
    copyPage();
    if (key == keyClose && ++closeKeys == 1) setTitle("bakeUI screen check, close pressed");
  }
  closeScreen();
  return 0;
}
