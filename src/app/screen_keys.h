// The keys of a screen, the browser's too, as one table: which keys a row takes, what the
// screen does then, and the row's line on the F1 page (none for a key it shares with the row
// before).
#pragma once
#include <vector>

#include "app/key_list.h"
#include "platform/screen/keyboard.h"

template <typename Action>
struct ScreenKey {
  bool (*applies)(const Key& key);
  Action action;
  KeyListLine help;
};

// The action of the first row that takes key; otherwise when none does.
template <typename Action, size_t count>
Action actionOfKey(const ScreenKey<Action> (&keys)[count], const Key& key, Action otherwise) {
  for (const ScreenKey<Action>& row : keys) {
    if (row.applies(key)) return row.action;
  }
  return otherwise;
}

// The table's lines on the F1 page, under heading.
template <typename Action, size_t count>
std::vector<KeyListLine> keyLinesOf(const char* heading, const ScreenKey<Action> (&keys)[count]) {
  std::vector<KeyListLine> lines = {{"", heading}};
  for (const ScreenKey<Action>& row : keys) {
    if (row.help.keys != nullptr) lines.push_back(row.help);
  }
  return lines;
}
