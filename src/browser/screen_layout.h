// What one pass draws on the work page, where and in which colours.
#pragma once
#include <string>

#include "browser/level_scan.h"

extern const char* const programTitle;  // "Tiltworld Map Compiler UI (bakeUI) 0.15"

void drawHeader();                                       // clears the page and draws row 1
void browserPass();                                      // the rest of the browser, then copyPage
void startLevelRow(const LevelRow& row, bool selected);  // the row's background
void printLevelRow(const LevelRow& row);
