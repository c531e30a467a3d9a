/*
 * Draws the given key lines as one page, headings in cyan and keys in yellow beside white
 * descriptions, and then waits for a key. showKeyList draws first and turns that key into whether
 * to leave the program.
 */
#include "app/key_list.h"

#include <algorithm>

#include "app/screen_keys.h"
#include "platform/screen/keyboard.h"
#include "platform/screen/text_screen.h"

static constexpr int keysColumn = 3;
// The keys start at column 3, so a text of up to 21 characters ends before the description, which
// is printed after it.
static constexpr int whatColumn = 24;

static const ScreenKey<KeyListAction> keyListKeys[] = {
    {[](const Key& k) { return k == keyClose; }, KeyListAction::Leave, {}},
};

KeyListAction keyListActionOf(const Key& key) {
  return actionOfKey(keyListKeys, key, KeyListAction::Back);
}

static void setForeground(Color color) {
  setColor(color, 0, keepBackground);
}

void drawKeyList(const std::vector<KeyListLine>& lines) {
  setColor(colorWhite, colorBlack, keepNone);
  clearScreen();
  setForeground(colorCyan);
  printText("bakeUI keys", false);
  int row = 2;
  const size_t headings = size_t(std::count_if(
      lines.begin(), lines.end(), [](const KeyListLine& line) { return line.keys[0] == '\0'; }));
  // A blank row before each group while the page has room for them; rows 2 to 36 hold the list.
  const bool blanks = lines.size() + headings <= size_t(textRows - 2);
  for (const KeyListLine& line : lines) {
    const bool heading = line.keys[0] == '\0';
    // Lines and headings together may take 35 rows: 30 lines, 5 of them headings, just fit with
    // blanks, and one more line drops every blank.
    if (heading && blanks) ++row;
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

bool showKeyList(const std::vector<KeyListLine>& lines) {
  drawKeyList(lines);
  return keyListActionOf(waitForAnyKey()) == KeyListAction::Leave;
}
