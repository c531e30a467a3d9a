#include "app/key_list.h"

#include "platform/keyboard.h"
#include "platform/text_screen.h"

static constexpr int keysColumn = 3;
static constexpr int whatColumn = 24;

const std::vector<KeyListLine>& keyListLines() {
  static const std::vector<KeyListLine> lines = {
      {"", "Level browser"},
      {"Up, Down", "Select the row above or below"},
      {"Page Up, Page Down", "Move the selection 24 rows"},
      {"Typing, Backspace", "Edit the filter: the path and start of the names of the listed maps"},
      {"Enter", "Compile the selected level"},
      {"F2", "Compile every level shown"},
      {"F3", "Compile the outdated levels shown"},
      {"F4", "Choose the attribute to count in every map shown (empty: none)"},
      {"Delete", "Delete the attribute caches of the listed maps: they are counted afresh"},
      {"F5", "Show what the compiler said in the last command"},
      {"F6", "Watch: compile a shown level when its map is saved; F6 or Escape stops"},
      {"F7", "Play the selected level (play.ini), compiled first when it is not up to date"},
      {"F8", "Compile every outdated level here and in all the directories below"},
      {"F1", "Show this list of keys"},
      {"F12", "Save the screen as shot.bmp in the compiler directory"},
      {"Escape", "Leave bakeUI"},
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
