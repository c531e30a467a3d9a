// The one-page list of every key (F1).
#pragma once
#include <string>
#include <vector>

#include "platform/screen/keyboard.h"

struct KeyListLine {
  const char* keys;  // empty for a heading
  const char* what;
};

// The page's keys: any key goes back, the close button leaves the program.
enum class KeyListAction { Back, Leave };
KeyListAction keyListActionOf(const Key& key);

// The lines are every screen's, as the app gathers them.
void drawKeyList(const std::vector<KeyListLine>& lines);
// Shows the list until any key; true when that key was the close button.
bool showKeyList(const std::vector<KeyListLine>& lines);
