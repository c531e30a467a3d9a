// What one pass draws on the work page, where and in which colours.
#pragma once
#include <functional>
#include <string>

#include "browser/level_scan.h"

extern const char* const programTitle;  // with the project's version

// The rows of the browser page; whatever prints on it takes its row from here.
constexpr int levelsTitleRow = 7;  // "Available levels", then the column titles and the list
constexpr int countRow = 34;
constexpr int selectionRow = 35;  // what the selected level allows
constexpr int questionRow = 36;   // the command line, which a question prints over
constexpr int promptRow = 37;     // also the compile's progress, or what went wrong in it

// Work on a drawn row before its status is decided (a batch compiles there); true when it
// changed the row's compiled file.
// dir is the filter's directory the pass holds, the map's in it.
using RowStep =
    std::function<bool(const HeldDir& dir, const std::string& mapPath, const LevelRow& row)>;

void drawHeader(const std::string& attribute);  // clears the page and draws row 1
// The drawn rows, dates and counts read, before the first is drawn (a batch plans from them).
using RowsAhead = std::function<void(const HeldDir& dir, const std::string& filterDir,
                                     const std::vector<LevelRow>&)>;

// The rest of the browser, then copyPage; step runs on every drawn row, ahead before them.
void browserPass(const BrowserView& view, BrowserResult& shown, const RowStep& step,
                 const RowsAhead& ahead = {});
void startLevelRow(bool selected);  // the row's background
// The whole bottom row in the colour, on black, each byte as its glyph; cut at column 100.
void drawBottomLine(const std::string& text, Color color);
void printLevelRow(const LevelRow& row, const std::string& attribute);
