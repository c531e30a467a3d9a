#pragma once
#include <vector>

#include "app/key_list.h"

// Runs passes until Escape or the close button; returns the exit status (0).
int runCommandLoop();
// One pass: draw, show, wait for a key and act on it. Returns true when the program ends.
bool runPass();
void waitForKey();
bool dispatchKey();  // true when the key ends the program
// The browser's commands, as the F1 page lists them.
std::vector<KeyListLine> browserKeyLines();
