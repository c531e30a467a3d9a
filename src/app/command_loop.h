#pragma once

// Runs passes until Escape or the close button; returns the exit status (0).
int runCommandLoop();
// One pass: draw, show, wait for a key and act on it. Returns true when the program ends.
bool runPass();
void waitForKey();
bool dispatchKey();  // true when the key ends the program
