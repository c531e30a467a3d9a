/*
 * Checks how masks are divided into fields and filled, through the exact strings formatUsing
 * returns. Masks go in as text, except in one test that finds the fields first with fieldMaskOf
 * and expects the same rows. Widths count screen cells, so the UTF-8 cases spell their characters
 * as hex bytes. Expected texts that pass through dots cannot hold a real dot.
 */
#include "text/format_using.h"

#include <gtest/gtest.h>

// Writing "." for a space keeps the expected texts readable.
static std::string dots(std::string text) {
  for (char& c : text) {
    if (c == '.') c = ' ';
  }
  return text;
}

static const std::string bothDates = "\\                      \\    ##/##/####    ##/##/####    ";
static const std::string oneDate = "\\                      \\    ##/##/####    --/--/----    ";
static const std::string countMask = " ###,### instances   ";

// A number up to three characters wider than its field is printed whole behind "%"; beyond that it
// turns to exponent form. In "###,###", 7 wide, 99,999,999 takes 10 characters and stays whole,
// while 100,000,000 takes 11. The exponent form keeps one digit fewer than the width: 999999999
// keeps six, rounding carries through all of them, and 100000E+4 comes out.
TEST(FormatUsing, DigitFieldsAlignGrowAndTurnToExponents) {
  const struct {
    std::string field;
    int64_t value;
    std::string printed;
  } cases[] = {
      {"##", 5, ".5"},
      {"##", 12, "12"},
      {"##", 0, ".0"},
      {"##", 100, "%100"},
      {"####", 2012, "2012"},
      {"####", 10000, "%10000"},
      {"###,###", 0, "......0"},
      {"###,###", 1234, "..1,234"},
      {"###,###", 999999, "999,999"},
      {"###,###", 1000000, "%1,000,000"},
      {"###,###", 99999999, "%99,999,999"},
      {"###,###", 100000000, "%.100000E+3"},
      {"###,###", 123456789, "%.123457E+3"},
      {"###,###", 999999999, "%.100000E+4"},
      {"###,###", 4294967295, "%.429497E+4"},
      {"##", 999999, "%.1E+6"},
      {"##", 949999, "%.9E+5"},
      {"##", -5, "-5"},
      {"##", -123456, "%-1E+5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatUsing(c.field, {c.value}), dots(c.printed)) << c.field << " " << c.value;
  }
}

TEST(FormatUsing, TextFieldsAreCutOrFilledToTheirWidth) {
  EXPECT_EQ(formatUsing("\\\\", {std::string("abc")}), "ab");
  EXPECT_EQ(formatUsing("\\  \\|", {std::string("ab")}), "ab  |");
  // The field is two backslashes around 22 spaces, so 24 of the 30 letters stay.
  EXPECT_EQ(formatUsing(bothDates, {std::string(30, 'n'), int64_t{1}, int64_t{2}, int64_t{2000}})
                .substr(0, 24),
            std::string(24, 'n'));
  EXPECT_EQ(formatUsing("\\ \\", {std::string()}), "   ");
}

TEST(FormatUsing, ValuesOfTheOtherKindStillFillTheirFieldsWidth) {
  EXPECT_EQ(formatUsing("\\   \\|", {int64_t{-12}}), "-12  |");
  EXPECT_EQ(formatUsing("\\\\", {int64_t{12345}}), "12");
  // Commas inside the run group the digits; those after its last "#" are literal.
  EXPECT_EQ(formatUsing("#,,#", {int64_t{1234}}), "%1,234");
  // Only the two "#" make the field: 1234 is two characters too wide and gets "%", then ",,x"
  // follows as it stands.
  EXPECT_EQ(formatUsing("##,,x", {int64_t{1234}}), "%1234,,x");
  // Three values for two fields: "c" restarts the mask, so the leading "x" is printed again and
  // the row ends with the "-" behind the first field.
  EXPECT_EQ(formatUsing("x\\ \\-#,#", {std::string("ab"), int64_t{5}, std::string("c")}),
            dots("xab.-..5xc..-"));
}

TEST(FormatUsing, TextFieldsCountUtf8CharactersAndCutNoneInHalf) {
  const struct {
    std::string name, field;
  } cases[] = {
      {"h\xc3\xb6hle", "h\xc3\xb6hle" + std::string(19, ' ')},
      {std::string(23, 'a') + "\xc3\xbc"
                              "ber",
       std::string(23, 'a') + "\xc3\xbc"},
      {std::string(22, 'a') + "\xe2\x82\xac\xf0\x9f\x98\x80x",
       std::string(22, 'a') + "\xe2\x82\xac\xf0\x9f\x98\x80"},
      {"\xe9t\xe9", "\xe9t\xe9" + std::string(21, ' ')},               // not UTF-8: a byte a cell
      {std::string(23, 'a') + "\xc3", std::string(23, 'a') + "\xc3"},  // a lead byte at the end
  };
  // Each name fills the same 24 cells whatever its byte count, so the dates start in the same
  // column.
  for (const auto& c : cases) {
    const std::string row = formatUsing(bothDates, {c.name, int64_t{7}, int64_t{4}, int64_t{2012},
                                                    int64_t{12}, int64_t{25}, int64_t{2011}});
    EXPECT_EQ(row, c.field + "     7/ 4/2012    12/25/2011    ") << c.name;
  }
  EXPECT_EQ(formatUsing("## \\\\", {int64_t{5}, std::string("\xc3\xb6\xc3\xb6\xc3\xb6")}),
            " 5 \xc3\xb6\xc3\xb6");
  EXPECT_EQ(formatUsing("###", {std::string("\xc3\xb6")}), "  \xc3\xb6");
}

TEST(FormatUsing, TheBrowserMasksPrintWholeRows) {
  const std::string row =
      formatUsing(bothDates, {std::string("hole01"), int64_t{7}, int64_t{4}, int64_t{2012},
                              int64_t{12}, int64_t{25}, int64_t{2011}});
  EXPECT_EQ(row, "hole01" + std::string(23, ' ') + "7/ 4/2012    12/25/2011    ");
  EXPECT_EQ(row.size(), 56u);

  const std::string neverCompiled =
      formatUsing(oneDate, {std::string(), int64_t{12}, int64_t{30}, int64_t{1899}});
  // The 28 spaces are 24 for the empty name and four literal ones behind its field.
  EXPECT_EQ(neverCompiled, std::string(28, ' ') + "12/30/1899    --/--/----    ");
  EXPECT_EQ(neverCompiled.size(), 56u);

  EXPECT_EQ(formatUsing(countMask, {int64_t{1234}}), dots("...1,234.instances..."));
  EXPECT_EQ(formatUsing(countMask, {int64_t{1000000}}), dots(".%1,000,000.instances..."));
  EXPECT_EQ(formatUsing(countMask, {int64_t{0}}), dots(".......0.instances..."));
}

TEST(FormatUsing, MaskRestartsAndValuesRunningOut) {
  EXPECT_EQ(formatUsing("##/", {int64_t{1}, int64_t{2}, int64_t{3}}), dots(".1/.2/.3/"));
  EXPECT_EQ(formatUsing("a##b", {int64_t{1}, int64_t{2}}), dots("a.1ba.2b"));
  // Output stops after the literal behind the last filled field, so the second "##" and the "x"
  // are not printed.
  EXPECT_EQ(formatUsing("##/##x", {int64_t{1}}), dots(".1/"));
  // Without values only the text before the first field is printed.
  EXPECT_EQ(formatUsing("ab##cd", {}), "ab");
  EXPECT_EQ(formatUsing("no fields", {int64_t{1}}), "no fields");
}

TEST(FormatUsing, AMaskFoundOnceFillsEveryRowAsItsTextDoes) {
  const FieldMask found = fieldMaskOf(bothDates);
  const FieldValue first[] = {std::string("hole01"), int64_t{7}, int64_t{4}, int64_t{2012}};
  // Eight values for seven fields: the last number lands in the text field of a second pass.
  const FieldValue second[] = {std::string("h\xc3\xb6hle"),
                               int64_t{12},
                               int64_t{25},
                               int64_t{2011},
                               int64_t{1},
                               int64_t{2},
                               int64_t{3},
                               int64_t{4}};
  for (int again = 0; again < 2; ++again) {
    EXPECT_EQ(formatUsing(found, first), formatUsing(bothDates, first));
    EXPECT_EQ(formatUsing(found, second), formatUsing(bothDates, second));  // the mask restarts
  }
  EXPECT_EQ(formatUsing(fieldMaskOf("no fields"), first), "no fields");
}

// The backslash is followed by a space and "x" rather than a closing backslash, so it opens no
// field.
TEST(FormatUsing, LiteralTextIsNeverAField) {
  // A lone backslash, a comma outside a run of "#" and dashes stay as they are.
  EXPECT_EQ(formatUsing("\\ x,## -- ##,", {int64_t{1}, int64_t{2}}), dots("\\.x,.1.--..2,"));
}
