#pragma once
#include <vector>

#include "app/app_state.h"
#include "app/key_list.h"
#include "platform/screen/keyboard.h"

// Runs passes until Escape or the close button; returns the exit status (0).
int runCommandLoop(App& app);
// One pass: draw, show, wait for a key and act on it. Returns true when the program ends.
bool runPass(App& app);
// The key that came, empty when the disk changed under the page instead.
Key waitForKey(App& app);
bool dispatchKey(App& app, const Key& key);  // true when the key ends the program
// The browser's commands, as the F1 page lists them.
std::vector<KeyListLine> browserKeyLines();
// Every screen's keys, as the F1 page lists them: the browser's, then the other screens'.
const std::vector<KeyListLine>& keyListLines();
