#include "app/key_list.h"

#include "app/command_loop.h"
#include "platform/keyboard.h"
#include "platform/text_screen.h"

static constexpr int keysColumn = 3;
static constexpr int whatColumn = 24;

// The keys of the screens that read their own: a running compile, the goal radius question and
// the compiler output.
static const KeyListLine otherScreensKeyLines[] = {
    {"", "While a compile runs"},
    {"Ctrl+C", "Stop the compile; a batch ends there"},
    {"Close button", "Stop the compile and leave bakeUI"},
    {"Other keys", "Wait in line and act once the compile is over"},
    {"", "Goal radius question"},
    {"y, a, n", "Upgrade this map, this and the rest of the batch, or none"},
    {"", "Compiler output (F5)"},
    {"Up, Down", "Scroll one row"},
    {"Page Up, Page Down", "Scroll one page"},
    {"Home, End", "Go to the first or the last page"},
    {"Left, Right", "Show the previous or next compile of a batch: failed, warned, the rest"},
    {"Tab, Shift+Tab", "The same as Right and Left"},
    {"Escape, F5", "Back to the browser"},
    {"F12", "Save the screen as shot.bmp"},
};

const std::vector<KeyListLine>& keyListLines() {
  static const std::vector<KeyListLine> lines = [] {
    std::vector<KeyListLine> all = {{"", "Level browser"}};
    for (const KeyListLine& line : browserKeyLines()) all.push_back(line);
    for (const KeyListLine& line : otherScreensKeyLines) all.push_back(line);
    return all;
  }();
  return lines;
}

static void setForeground(Color color) {
  setColor(color, 0, keepBackground);
}

void drawKeyList() {
  setColor(colorWhite, colorBlack, keepNone);
  clearScreen();
  setForeground(colorCyan);
  printText("bakeUI keys", false);
  int row = 2;
  for (const KeyListLine& line : keyListLines()) {
    const bool heading = line.keys[0] == '\0';
    if (heading) ++row;  // a blank row before each group
    locate(row, 1);
    if (heading) {
      setForeground(colorCyan);
      printText(line.what, false);
    } else {
      setForeground(colorYellow);
      locate(row, keysColumn);
      printText(line.keys, false);
      setForeground(colorWhite);
      locate(row, whatColumn);
      printText(line.what, false);
    }
    ++row;
  }
  locate(textRows, 1);
  setForeground(colorCyan);
  printText("Press any key to return", false);
  copyPage();
}

bool showKeyList() {
  drawKeyList();
  const Key key = waitForAnyKey();
  return key == keyClose;
}
