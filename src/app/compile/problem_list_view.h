// F5 after a batch with problems: the list of them, one a row, the selected one opened in the
// compiler output view at its line (Enter) or its map in the editor (F9).
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

#include "app/compile/problem_list.h"
#include "app/key_list.h"
#include "app/told_line.h"
#include "platform/screen/keyboard.h"

struct ProblemListView {
  std::vector<Problem> problems;
  size_t selected = 0;
  size_t top = 0;  // the first problem on the screen
  ToldLine told;   // what the last key came to, on the bottom row; empty: the keys
};

constexpr size_t problemRowsShown = 35;  // screen rows 2 to 36

ProblemListView openProblemList(const CompileRecords& records);
// Moves the selection by that many, as far as the list goes, and the rows with it.
void moveProblemSelection(ProblemListView& view, ptrdiff_t rows);
void drawProblemList(const ProblemListView& view, const CompileRecords& records);
// Runs the list until Escape or F5 (false) or the close button (true); edit opens a map.
bool showProblemList(const CompileRecords& records,
                     const std::function<ToldLine(const std::string& mapPath)>& edit);

enum class ProblemAction { Stay, Open, Edit, Leave, Close };

ProblemAction problemListKey(ProblemListView& view, const Key& key);
// The list's keys as the F1 page lists them, under their heading.
std::vector<KeyListLine> problemListKeyLines();
