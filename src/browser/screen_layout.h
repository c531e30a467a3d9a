// What one pass draws on the work page, where and in which colours.
#pragma once
#include <string>

#include "browser/level_scan.h"

extern const char* const programTitle;  // with the project's version

// The rows of the browser page; whatever prints on it takes its row from here.
constexpr int profileRow = 5;      // the active profile, where there is one
constexpr int levelsTitleRow = 7;  // "Available levels", then the column titles and the list
constexpr int countRow = 34;
constexpr int selectionRow = 35;  // what the selected level allows
constexpr int questionRow = 36;   // the command line, which a question prints over
constexpr int promptRow = 37;     // also the compile's progress, or what went wrong in it

void drawHeader(const std::string& attribute);  // clears the page and draws row 1

// A pass of the browser page under way: what it gathered, and where its next row goes.
struct PagePass {
  GatheredRows gathered;
  int nextRow = 1, nextColumn = 1;
};
// The page above the list, then the rows gathered through shown.dir: the filter's directory,
// held for the pass and for the commands that then act on what it showed.
PagePass beginPage(BrowserMemory& memory, const BrowserView& view, BrowserResult& shown);
// One gathered row in its place, its status judged by the dates the pass read, under the batch;
// compiledChanged: work on the row changed its compiled file, whose date the row then shows.
void drawPassRow(PagePass& pass, const BrowserView& view, BatchKind batch, const LevelRow& row,
                 bool compiledChanged, BrowserResult& shown);
// The rest of the page below the list, then copyPage.
void endPage(BrowserMemory& memory, const PagePass& pass, const BrowserView& view,
             BrowserResult& shown);
// A whole pass whose rows need no work.
void browserPass(BrowserMemory& memory, const BrowserView& view, BrowserResult& shown,
                 BatchKind batch = BatchKind::None);
void startLevelRow(bool selected);  // the row's background
// The whole bottom row in the colour, on black, each byte as its glyph; cut at column 100.
void drawBottomLine(const std::string& text, Color color);
// The row in its columns, with the status the pass judged for it.
void printLevelRow(const LevelRow& row, LevelStatus status, const std::string& attribute);
