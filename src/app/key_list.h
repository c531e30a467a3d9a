// The one-page list of every key (F1).
#pragma once
#include <string>
#include <vector>

struct KeyListLine {
  const char* keys;  // empty for a heading
  const char* what;
};

const std::vector<KeyListLine>& keyListLines();
void drawKeyList();
// Shows the list until any key; true when that key was the close button.
bool showKeyList();
