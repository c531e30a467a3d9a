// Any key sequence, ended by Enter, through inputLine from any cursor position: the line it
// returns is the one a plain model of the editing keys builds, and the cursor stays on the grid.
// Typed UTF-8 characters are edited whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "fuzz_screen.h"
#include "platform/screen/line_input.h"

static const Key editingKeys[] = {
    keyLeft,   keyRight, keyHome,         keyEnd,   keyUp, keyDown, keyDelete,     keyBackspace,
    keyEscape, "\t",     extendedKey(82), keyClose, keyF2, "\n",    extendedKey(0)};

// Typed UTF-8 characters of two, three and four bytes, and keys that only look like them.
static const Key multibyteKeys[] = {"\xc3\xb6", "\xc3\x9f", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                    "\xc2\xa0", "\xc2\x85", "\xc3",         "\xe2\x82"};

static Key nextKey(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return editingKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(editingKeys) - 1)];
    case 1:
      return Key{char(255), input.ConsumeIntegral<char>()};
    case 2:
      return multibyteKeys[input.ConsumeIntegralInRange<size_t>(0, std::size(multibyteKeys) - 1)];
    default:
      return Key(1, input.ConsumeIntegral<char>());
  }
}

// The line's characters, each kept as its bytes: the model edits them one whole at a time.
using Characters = std::vector<std::string>;

static std::string joined(const Characters& characters) {
  std::string text;
  for (const std::string& c : characters) text += c;
  return text;
}

static bool typesText(const Key& key) {
  if (key.size() == 1) return key[0] >= 32 && key[0] <= 126;
  for (const Key& typed :
       {"\xc3\xb6", "\xc3\x9f", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xc2\xa0"}) {
    if (key == typed) return true;
  }
  return false;
}

// What the editing keys make of the line; true once the input ends. The point counts characters.
static bool modelKey(Characters& line, size_t& point, const Key& key) {
  if (key == "\r" || key == "\n") return true;
  if (typesText(key)) {
    line.insert(line.begin() + long(point++), key);
  } else if (key == "\t") {
    const size_t blanks = 8 - point % 8;
    line.insert(line.begin() + long(point), blanks, " ");
    point += blanks;
  } else if (key == keyBackspace) {
    if (point > 0) line.erase(line.begin() + long(--point));
  } else if (key == keyDelete) {
    if (point < line.size()) line.erase(line.begin() + long(point));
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

  Characters expected;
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
  fuzzCheck(line == joined(expected), "the line is the one the editing keys make");
  checkCursor();
  return 0;
}
