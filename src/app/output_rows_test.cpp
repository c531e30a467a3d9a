/*
 * Checks outputRows against what a terminal would leave on screen, its wrapping and marks at a
 * width of 100, and the words that reportsTrouble looks for.
 */
#include "app/output_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  // The bell case gives its lengths because the literal would otherwise end at the NUL byte: 16
  // bytes with the line end, 15 without. The progress texts are all 12 bytes long, so the last one
  // covers the others fully.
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
  // 95 + 7 + 150 is 252 bytes, so rows of 100, 100 and 52; the first cut falls inside "error",
  // leaving "erro" and "r", and all three rows are still marked.
  const std::string line = std::string(95, 'x') + " error " + std::string(150, 'y');
  const std::vector<OutputRow> rows = outputRows(line + "\nfine\n", 100);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].text, line.substr(0, 100));
  EXPECT_EQ(rows[1].text, line.substr(100, 100));
  EXPECT_EQ(rows[2].text, line.substr(200));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(rows[i].marked) << i;
  EXPECT_FALSE(rows[3].marked);
  // A line of exactly the width gets no empty row after it.
  EXPECT_EQ(outputRows(std::string(100, 'z') + "\n", 100).size(), 1u);
}

TEST(OutputRows, TroubleWordsAreFoundInAnyCase) {
  const char* const marked[] = {
      "bake.exe: ERROR in brush 3", "Warning: odd plane", "unknown material \"mtrl/stone\"",
      "Cannot open data/x",         "compile FAILED",     "texture missing"};
  for (const char* line : marked) EXPECT_TRUE(reportsTrouble(line)) << line;
  // Shortened forms do not count: "err" does not contain "error".
  const char* const plain[] = {"bake.exe: wrote levels/a.sol", "", "err warn fail miss"};
  for (const char* line : plain) EXPECT_FALSE(reportsTrouble(line)) << line;
}
