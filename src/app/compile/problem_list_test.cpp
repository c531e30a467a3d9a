/*
 * Checks the problem list from the records up: first the entries batchProblems makes, then the
 * list run on a headless screen with scripted keys, then the arithmetic of the selection. Most of
 * it rests on one batch of five compiles, whose line counts are chosen so that the rows expected
 * further down can be worked out. noteEdit stands for the editor and leaves the path it got in
 * editedMap.
 */
#include "app/compile/problem_list.h"

#include <gtest/gtest.h>

#include <string>

#include "app/compile/output_rows.h"
#include "app/compile/problem_list_view.h"
#include "testing/glyph_match.h"
#include "testing/headless_screen.h"

// The warnings are counted from the output because batchHadProblems goes by the record, while
// batchProblems reads the output again; both have to tell the same story.
static CompileRecord compiled(const std::string& path, int code, const std::string& output) {
  CompileRecord made;
  made.mapPath = path;
  made.run.end = RunEnd::Exited;
  made.run.code = code;
  appendOutput(made.run.output, output.data(), output.size());
  made.warnings = troubleLineCount(output);
  return made;
}

static std::string numbered(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "brush " + std::to_string(i) + "\n";
  return text;
}

// Two failures and two warned compiles among clean ones; a long line before a warning takes
// three rows of the output view.
static CompileRecords batchWithProblems() {
  // At 100 cells a row, b.map's first line is row 0, the 250 signs take rows 1 to 3 and 60 brush
  // lines rows 4 to 63, so the warning is on row 64. Another 60 lines put the last one on row 125.
  // c.map fails without a line that counts as trouble.
  return {
      compiled("levels/a.map", 0, "bake.exe: wrote levels/a.sol\n"),
      compiled("levels/b.map", 0,
               "bake.exe: compiling\n" + std::string(250, '=') + "\n" + numbered(60) +
                   "bake.exe: warning: unknown material\n" + numbered(60) +
                   "50%\rwarning: 100% done\n"),
      compiled("levels/c.map", 3, "bake.exe: compiling\nbake.exe: braces do not balance\n"),
      compiled("levels/d.map", 0, "bake.exe: missing texture\n"),
      compiled("levels/e.map", 1, "bake.exe: error: cannot read\n"),
  };
}

// A failed compile can appear twice: e.map has its failure entry and, among the lines, its error.
// Both failures open at row 0, e.map since its trouble is there and c.map since it has none.
TEST(ProblemList, FailuresFirstThenEveryTroubleLineWithItsMapAndRow) {
  const CompileRecords records = batchWithProblems();
  ASSERT_TRUE(batchHadProblems(records));
  const std::vector<Problem> problems = batchProblems(records, 100);
  const struct {
    size_t record;
    bool failed;
    size_t row;
    const char* text;
  } wanted[] = {
      {2, true, 0, "levels/c.map: failed, exit status 3"},
      {4, true, 0, "levels/e.map: failed, exit status 1"},
      {1, false, 64, "levels/b.map: bake.exe: warning: unknown material"},
      {1, false, 125, "levels/b.map: warning: 100% done"},
      {3, false, 0, "levels/d.map: bake.exe: missing texture"},
      {4, false, 0, "levels/e.map: bake.exe: error: cannot read"},
  };
  ASSERT_EQ(problems.size(), std::size(wanted));
  for (size_t i = 0; i < problems.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(problems[i].record, wanted[i].record);
    EXPECT_EQ(problems[i].failed, wanted[i].failed);
    EXPECT_EQ(problems[i].outputRow, wanted[i].row);
    EXPECT_EQ(problems[i].text, wanted[i].text);
  }
}

// The third map has "error" in its own name, which the output repeats; that must not count as
// trouble. A deploy failure on a compile that exited with 0 is enough for an entry.
TEST(ProblemList, ACleanBatchHasNoneAndACopyNotDeployedIsOne) {
  CompileRecords records = {
      compiled("a.map", 0, "ok\n"), compiled("b.map", 0, "ok\n"),
      compiled("levels/trial-and-error.map", 0, "bake.exe: compiling trial-and-error.map\n")};
  records[2].warnings = 0;  // as the runner counts them, the map's own name left out
  EXPECT_FALSE(batchHadProblems(records));
  EXPECT_TRUE(batchProblems(records, 100).empty());
  records[1].deployFailure = "No space left on device";
  ASSERT_TRUE(batchHadProblems(records));
  EXPECT_EQ(batchProblems(records, 100).front().text,
            "b.map: compiled, not deployed (No space left on device)");
}

struct ProblemListViewTest : ::testing::Test {
  HeadlessScreen headless;
  void SetUp() override {
    ASSERT_TRUE(headless.opened);
    setPages(1, 0);
  }
  static std::string shown(int row) { return trimmedRow(pagePixels(screen.visiblePage), row); }
};

// Outlives a test, so it is cleared before a run that checks it.
static std::string editedMap;
static ToldLine noteEdit(const std::string& mapPath) {
  editedMap = mapPath;
  return {"Editing " + mapPath, colorGreen};
}

TEST_F(ProblemListViewTest, EnterOpensTheOutputAtTheLineAndEscapeComesBackToTheList) {
  const CompileRecords records = batchWithProblems();
  // The list and the output view read the same script: the first Escape leaves the output view,
  // the second the list. Two steps down from the first failure is entry 2, b.map's warning on row
  // 64.
  headless.window.script = {keyDown, keyDown, keyEnter, keyEscape, keyEscape};
  EXPECT_FALSE(showProblemList(records, noteEdit));
  std::vector<std::vector<uint32_t>> pages;  // those drawn by the list and the view
  for (const auto& page : headless.window.presented) {
    if (!trimmedRow(page, 1).empty()) pages.push_back(page);
  }
  // The list, the selection moved twice, b.map's output at its warning, the list again.
  ASSERT_EQ(pages.size(), 5u);
  const std::string header =
      "Problems of the last batch: 2 failed, 4 lines reporting trouble, 5 compiled";
  EXPECT_EQ(trimmedRow(pages[0], 1), header);
  EXPECT_EQ(trimmedRow(pages[0], 2), "levels/c.map: failed, exit status 3");
  EXPECT_TRUE(trimmedRow(pages[3], 1).starts_with("levels/b.map  exit status 0"));
  // The view can put row 64 at the top because b.map has 126 rows, so its last possible top row is
  // 91.
  EXPECT_EQ(trimmedRow(pages[3], 2), "bake.exe: warning: unknown material");
  EXPECT_EQ(trimmedRow(pages[4], 1), header);
  EXPECT_EQ(pages[4], pages[2]);  // back where it was, the same row selected
}

TEST_F(ProblemListViewTest, F9EditsTheSelectedMapAndTheCloseButtonEndsIt) {
  const CompileRecords records = batchWithProblems();
  // End selects the last of six entries, drawn on row 7. The result of F9 is drawn before the next
  // key is waited for, so it is still on row 37 when the close button ends the list.
  headless.window.script = {keyEnd, keyF9, keyClose};
  editedMap.clear();
  EXPECT_TRUE(showProblemList(records, noteEdit));
  EXPECT_EQ(editedMap, "levels/e.map");
  EXPECT_EQ(shown(37), "Editing levels/e.map");
  EXPECT_EQ(shown(7), "levels/e.map: bake.exe: error: cannot read");
}

// With 35 rows shown, selecting 40 moves the top to 6 and selecting 99 moves it to 65. Going back
// to 29 passes the top, which then follows to 29.
TEST(ProblemListSelection, TheRowsFollowTheSelectionAsFarAsTheListGoes) {
  ProblemListView view;
  view.problems.resize(100);
  moveProblemSelection(view, 40);
  EXPECT_EQ(view.selected, 40u);
  EXPECT_EQ(view.top, 40u - problemRowsShown + 1);
  moveProblemSelection(view, 1000);
  EXPECT_EQ(view.selected, 99u);
  EXPECT_EQ(view.top, 99u - problemRowsShown + 1);
  moveProblemSelection(view, -70);
  EXPECT_EQ(view.selected, 29u);
  EXPECT_EQ(view.top, 29u);
  moveProblemSelection(view, -1000);
  EXPECT_EQ(view.selected, 0u);
  EXPECT_EQ(view.top, 0u);
}
