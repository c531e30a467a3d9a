// The full screen of the last command's compiler output (F5): a header per compile, its
// output below it, scrolled by the cursor keys, and the other compiles of a batch, failed first.
#pragma once
#include <cstddef>
#include <vector>

#include "app/compile/compile_record.h"
#include "app/compile/output_rows.h"
#include "app/key_list.h"
#include "platform/screen/keyboard.h"

struct OutputView {
  std::vector<size_t> order;    // record indices: failed, then warned, each part in run order
  size_t shown = 0;             // position in order
  std::vector<OutputRow> rows;  // of the shown compile
  size_t top = 0;               // the first row on the screen
};

constexpr size_t outputRowsShown = 35;  // screen rows 2 to 36

OutputView openOutputView(const CompileRecords& records);
// The view on the record's compile, its row at the top as far as the output goes.
OutputView openOutputViewAt(const CompileRecords& records, size_t record, size_t row);
enum class ViewAction { Stay, Leave, Close };
// Moves the shown rows by that many, as far as the output goes.
void scrollOutputView(OutputView& view, ptrdiff_t rows);
// Shows the compile that many places on in the order, when there is one.
void showOtherCompile(OutputView& view, const CompileRecords& records, ptrdiff_t places);
void drawOutputView(const OutputView& view, const CompileRecords& records);
ViewAction outputViewKey(OutputView& view, const CompileRecords& records, const Key& key);
// The view's keys as the F1 page lists them, under their heading.
std::vector<KeyListLine> outputViewKeyLines();
// Runs the view until Escape or F5 (false) or the close button (true); F12 saves it.
bool showOutputView(const CompileRecords& records);
// The same, opened as openOutputViewAt opens it.
bool showOutputViewAt(const CompileRecords& records, size_t record, size_t row);
