// Any key sequence, ended by Enter, through inputLine from any cursor position: the line it
// returns is the one a plain model of the editing keys builds, and the cursor stays on the grid.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_screen.h"

static const Key editingKeys[] = {
    keyLeft,   keyRight, keyHome,         keyEnd,   keyUp, keyDown, keyDelete,     keyBackspace,
    keyEscape, "\t",     extendedKey(82), keyClose, keyF2, "\n",    extendedKey(0)};

static Key nextKey(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return editingKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(editingKeys) - 1)];
    case 1:
      return Key{char(255), input.ConsumeIntegral<char>()};
    default:
      return Key(1, input.ConsumeIntegral<char>());
  }
}

// What the editing keys make of the line; true once the input ends.
static bool modelKey(std::string& line, size_t& point, const Key& key) {
  if (key == "\r" || key == "\n") return true;
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32) {
    line.insert(point++, key);
  } else if (key == "\t") {
    const size_t blanks = 8 - point % 8;
    line.insert(point, blanks, ' ');
    point += blanks;
  } else if (key == keyBackspace) {
    if (point > 0) line.erase(--point, 1);
  } else if (key == keyDelete) {
    if (point < line.size()) line.erase(point, 1);
  } else if (key == keyEscape) {
    line.clear();
    point = 0;
  } else if (key == keyLeft) {
    if (point > 0) --point;
  } else if (key == keyRight) {
    if (point < line.size()) ++point;
  } else if (key == keyHome) {
    point = 0;
  } else if (key == keyEnd) {
    point = line.size();
  } else if (key == keyUp) {
    if (point >= 100) point -= 100;
  } else if (key == keyDown) {
    if (point + 100 <= line.size()) point += 100;
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  freshScreen();
  ScriptedWindow& window = fuzzWindow();
  FuzzedDataProvider input(data, size);
  const int row = input.ConsumeIntegralInRange(1, textRows);
  locate(row, input.ConsumeIntegralInRange(1, textColumns));
  if (input.ConsumeIntegralInRange(0, 7) == 0) {  // start on a pending line feed
    locate(textRows, 1);
    printText(std::string(textColumns, 'x'), false);
  }
  const std::string prompt = input.ConsumeRandomLengthString(240);
  const bool addQuestion = input.ConsumeBool();
  const bool addNewline = input.ConsumeBool();

  std::string expected;
  size_t point = 0;
  bool ended = false;
  window.script.clear();
  while (!ended && window.script.size() < 400 && input.remaining_bytes() > 0) {
    window.script.push_back(nextKey(input));
    ended = modelKey(expected, point, window.script.back());
  }
  if (!ended) window.script.push_back(keyEnter);

  const std::string line = inputLine(prompt, addQuestion, addNewline);
  fuzzCheck(window.script.empty(), "the input ends at its first Enter and no sooner");
  fuzzCheck(line == expected, "the line is the one the editing keys make");
  checkCursor();
  return 0;
}
