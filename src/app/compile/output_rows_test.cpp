/*
 * Checks how raw compiler output becomes screen rows and which lines count as trouble. The row
 * tests feed whole outputs through outputRows at a width of 100 and compare the texts, covering
 * carriage returns, tabs, wrapping and malformed UTF-8. The trouble tests call reportsTrouble with
 * and without the compile's own names. The last one also sends each line through outputRows and
 * troubleLineCount, so the three have to agree.
 */
#include "app/compile/output_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Drops the marks, so that a failed comparison speaks of row texts alone.
static std::vector<std::string> texts(const std::vector<OutputRow>& rows) {
  std::vector<std::string> out;
  for (const OutputRow& row : rows) out.push_back(row.text);
  return out;
}

TEST(OutputRows, LinesShowAsATerminalLeavesThem) {
  struct Case {
    std::string output;
    std::vector<std::string> rows;
  };
  // "short" overwrites the first five cells of "long line" and leaves "line" standing, which gives
  // "shortline". A tab fills with blanks up to the next multiple of 8: after "a" that is seven,
  // and after eight characters, already on a stop, it is eight more. The case with a NUL byte
  // passes its length, 16 with the line end, because a string built from the bare literal would
  // stop at the NUL.
  const Case cases[] = {
      {"one\ntwo\n", {"one", "two"}},
      {"no line end", {"no line end"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"crlf\r\n", {"crlf"}},
      {"working  10%\rworking  20%\rworking 100%\n", {"working 100%"}},
      {"long line\rshort\n", {"shortline"}},
      {"a\tb\n", {"a       b"}},
      {"12345678\tc\n", {"12345678        c"}},
      {std::string("bell\x07 nul\0 esc\x1b\n", 16), {std::string("bell\x07 nul\0 esc\x1b", 15)}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(outputRows(c.output, 100)), c.rows) << c.output;
}

TEST(OutputRows, LongLinesWrapAtTheWidthAndKeepTheirMark) {
  // The line has 95 + 7 + 150 = 252 cells and makes rows of 100, 100 and 52. "error" lies across
  // the first cut, with "erro" ending one row and "r" starting the next, so the mark is found only
  // if the line is judged before it is cut.
  const std::string line = std::string(95, 'x') + " error " + std::string(150, 'y');
  const std::vector<OutputRow> rows = outputRows(line + "\nfine\n", 100);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, line.substr(0, 100));
  EXPECT_EQ(rows[1].text, line.substr(100, 100));
  EXPECT_EQ(rows[2].text, line.substr(200));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rows[i].marked) << i;
  EXPECT_FALSE(rows[3].marked);
  // A line of exactly the width must not leave an empty row behind it.
  EXPECT_EQ(outputRows(std::string(100, 'z') + "\n", 100).size(), 1u);
}

// Columns count cells: a well-formed UTF-8 character is one, and so is any other byte.
TEST(OutputRows, RowsAndColumnsCountCharactersNotBytes) {
  const std::string o = "\xc3\xb6";         // ö, two bytes
  const std::string euro = "\xe2\x82\xac";  // three bytes
  // The "e" is a literal of its own because it is a hex digit: written straight after \x9f it
  // would be read as part of that escape.
  const std::string line =
      "bake.exe: h" + o + "hle.map: unknown material \"mtrl/stra\xc3\x9f" + "e\"";
  std::string full;  // 100 cells, 175 bytes
  // Each pass adds 2 + 1 + 1 = 4 cells but 2 + 2 + 3 = 7 bytes, so counting bytes would wrap this
  // line too early.
  for (int i = 0; i < 25; ++i) full += "ab" + o + euro;
  struct Case {
    const char* what;
    std::string output;
    std::vector<std::string> rows;
  };
  // Writing over a cell replaces all of its bytes: in "ASCII over a character" the "y" takes the
  // place of both bytes of the ö. In "bad bytes are a cell each", \xc3 would open a two-byte
  // character but "(" cannot continue it, so \xff and \xc3 fill cells 99 and 100 and "(" starts
  // the next row.
  const Case cases[] = {
      {"a line of names", line + "\n", {line}},
      {"100 cells in 175 bytes stay one row", full + "\n", {full}},
      {"the 101st cell starts the next row", full + o + "z\n", {full, o + "z"}},
      {"a cut never splits a character",
       std::string(99, 'x') + euro + "yz",
       {std::string(99, 'x') + euro, "yz"}},
      {"a four-byte character is one cell",
       std::string(99, 'x') + "\xf0\x9f\x94\xa5" + "!",
       {std::string(99, 'x') + "\xf0\x9f\x94\xa5", "!"}},
      {"ASCII over a character", "a" + o + "b\rxy\n", {"xyb"}},
      {"a character over ASCII", "abc\r" + o + euro + "\n", {o + euro + "c"}},
      {"progress in characters", "l" + o + "uft 10%\rl" + o + "uft 99%\n", {"l" + o + "uft 99%"}},
      {"bad bytes are a cell each",
       std::string(98, 'x') + "\xff\xc3(",
       {std::string(98, 'x') + "\xff\xc3", "("}},
      {"a cut-short character is a cell per byte",
       std::string(98, 'x') + "\xe2\x82" + "y",
       {std::string(98, 'x') + "\xe2\x82", "y"}},
      {"a bad byte overwritten", "\x80zz\r" + o + "\n", {o + "zz"}},
      {"a tab after a character", o + "\tb\n", {o + "       b"}},
      {"a tab after a bad byte", "\xff\tb\n", {"\xff       b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(texts(outputRows(c.output, 100)), c.rows) << c.what;
}

TEST(OutputRows, TroubleWordsAreFoundInAnyCase) {
  const char* const marked[] = {
      "bake.exe: ERROR in brush 3", "Warning: odd plane", "unknown material \"mtrl/stone\"",
      "Cannot open data/x",         "compile FAILED",     "texture missing"};
  for (const char* line : marked) EXPECT_TRUE(reportsTrouble(line)) << line;
  // Shortened forms such as "err" and "warn" are not trouble words.
  const char* const plain[] = {"bake.exe: wrote levels/a.sol", "", "err warn fail miss"};
  for (const char* line : plain) EXPECT_FALSE(reportsTrouble(line)) << line;
}

TEST(OutputRows, TroubleLinesAreCountedOncePerLineAsTheViewShowsThem) {
  // In the overwritten case the second text is 21 cells long and the first 18, so its trailing
  // blanks wipe out "error"; without them the word would stay and the line would count. The line
  // with 300 x's has 312 cells, four rows at a width of 100, yet counts once.
  const struct {
    std::string output;
    size_t count;
  } cases[] = {
      {"", 0},
      {"bake.exe: 3 entities, 12 brushes\nbake.exe: wrote a.sol\n", 0},
      {"warning: unknown material \"mtrl/x\"\nok\nWARNING: missing texture\n", 2},
      {"no newline at the end: error", 1},
      {"progress 10% error\rprogress 100%        \n", 0},  // the line ended up without it
      {"progress 10%\rerror at brush 4\n", 1},
      {std::string(300, 'x') + " cannot read\n", 1},  // many rows on screen, one line
  };
  for (const auto& c : cases) EXPECT_EQ(troubleLineCount(c.output), c.count) << c.output;
}

// A trouble word counts only as a word of the message: never inside a path or a name of the
// compile's own files, nor inside a longer word.
TEST(OutputRows, TroubleWordsCountOnlyAsWholeWordsOfTheMessage) {
  // "-" and "." do not belong to a word, so "trial-and-error.map" would count as holding "error"
  // if the own name were not first replaced by "/". That happens before the split at blanks, which
  // is why "my missing level.sol" is covered too. In "error.map:3: error: bad plane" the name
  // turns into "/:3:", which is skipped as a path, while the separate "error:" still marks the
  // line.
  const struct {
    const char* mapPath;
    std::string line;
    bool marked;
  } cases[] = {
      {"levels/missing_piece.map", "bake.exe: wrote levels/missing_piece.sol", false},
      {"levels/trial-and-error.map", "bake.exe: compiling levels/trial-and-error.map", false},
      {"trial-and-error.map", "bake.exe: wrote trial-and-error.sol", false},
      {"trial-and-error.map", "trial-and-error.map:12: 3 brushes", false},
      {"trial-and-error.map", "bake.exe: \"trial-and-error.sol\" written", false},
      {"my missing level.map", "bake.exe: wrote my missing level.sol", false},
      {"X.MAP", "bake.exe: wrote X.MAP.sol", false},
      {"a.map", "bake.exe: 0 entities in a.map, missingtextures off", false},
      {"a.map", "erroneous unknownness", false},
      {"a.map", "bake.exe: data/error_sounds loaded", false},
      {"a.map", "warning: unknown material \"mtrl/nosuch\"", true},
      {"levels/missing_piece.map", "levels/missing_piece.map:4: error: brace", true},
      {"trial-and-error.map", "trial-and-error.map: Missing texture", true},
      {"a.map", "bake.exe: 2 errors, 1 warnings", true},
      {"a.map", "compile FAILED.", true},
      {"a.map", "(cannot)", true},
      {"a.map", "\twarning\tat brush 3", true},
      {"error.map", "error.map:3: error: bad plane", true},
      {"error.map", "bake.exe: wrote error.sol", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reportsTrouble(c.line, ownNamesOf(c.mapPath)), c.marked) << c.line;
    // Each line here fits in 100 cells, so it gives one row, whose mark must match the direct
    // answer.
    const std::vector<OutputRow> rows = outputRows(c.line + "\n", 100, ownNamesOf(c.mapPath));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].marked, c.marked) << "F5: " << c.line;
    EXPECT_EQ(troubleLineCount(c.line + "\n", ownNamesOf(c.mapPath)), c.marked ? 1u : 0u);
  }
}
