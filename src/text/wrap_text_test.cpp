/*
 * Checks floorMod alone, then the wrapping built on it, first with short texts in narrow rows and
 * then with a real paragraph. The padding is plain spaces, so a row's end shows only by counting
 * cells from the start of the text.
 */
#include "text/wrap_text.h"

#include <gtest/gtest.h>

// Writing "." for a space keeps the expected layouts readable.
static std::string dots(std::string text) {
  for (char& c : text) {
    if (c == '.') c = ' ';
  }
  return text;
}

TEST(FloorMod, IsTheRemainderTowardsMinusInfinity) {
  EXPECT_EQ(floorMod(7, 7), 0);
  EXPECT_EQ(floorMod(12, 5), 2);
  // floor(-1 / 5) is -1, so -1 + 5 gives 4, where std::fmod would give -1.
  EXPECT_EQ(floorMod(-1, 5), 4);
  EXPECT_EQ(floorMod(1, -5), -4);
  EXPECT_EQ(floorMod(3, 0), 1e300);
}

// In "aaa.bbb" at width 7 the row end falls on the last "b" and the last space is cell 4. Three
// spaces go in before that space, so "bbb" starts at cell 8, the next row, though it would just
// have fitted. A word with no space before it in its row is left to run on.
TEST(WrapText, PushesTheStraddlingWordToTheNextRow) {
  const struct {
    std::string text;
    uint16_t width;
    std::string wrapped;
  } cases[] = {
      {"aa.bbb.cc", 7, "aa.bbb.cc"},
      {"aaa.bbb", 7, "aaa....bbb"},
      {"aaa.bbb.ccc", 7, "aaa....bbb....ccc"},
      {"abcdefg", 7, "abcdefg"},
      {"abcdefghij.kl", 7, "abcdefghij.kl"},
      {"abcdefghijklmn.xyz", 7, "abcdefghijklmn.xyz"},
      {"abcdefghij.klmn", 7, "abcdefghij....klmn"},
      {"aaaa..bbbb", 5, "aaaa......bbbb"},
      {"ab.cd", 7, "ab.cd"},
      {"abc.def", 7, "abc....def"},
      {".abc.de", 7, ".abc...de"},
      {"ab.", 7, "ab."},
      {"aa.bbb", 7, "aa.bbb"},  // one cell short of the row: no row end to wrap at
      {"aaa.bbb", 0, "aaa.bbb"},
      {"a.b", 1, "a.b"},
      {"", 7, ""},
      // Positions count cells: "ö" and "ß" are two bytes and one cell, a stray byte is one.
      {"h\xc3\xb6hle.ab", 7, "h\xc3\xb6hle..ab"},  // eight cells: "ab" straddles the row end
      {"aa.h\xc3\xb6h", 7, "aa.h\xc3\xb6h"},       // six cells fit
      {"aaa.h\xc3\xb6hl", 7, "aaa....h\xc3\xb6hl"},
      {"\xc3\x9f\xc3\x9f.\xc3\x9f\xc3\x9f\xc3\x9f\xc3\x9f", 7,
       "\xc3\x9f\xc3\x9f.....\xc3\x9f\xc3\x9f\xc3\x9f\xc3\x9f"},
      {"\xe9\xe9\xe9.bbb", 7, "\xe9\xe9\xe9....bbb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrapText(dots(c.text), c.width), dots(c.wrapped)) << c.text << " / " << c.width;
  }
}

TEST(WrapText, InstructionsFillThreeRowsOfOneHundred) {
  const std::string instructions =
      "Instructions: Use this interface to manage and compile levels and holes for Tiltworld "
      "and Tiltgreen. Filter may be adjusted to list only certain maps, and/or change "
      "directories. Additional commands below.";
  ASSERT_EQ(instructions.size(), 204u);
  const std::string wrapped = wrapText(instructions, 100);
  ASSERT_EQ(wrapped.size(), 215u);
  EXPECT_EQ(wrapped.substr(0, 100),
            "Instructions: Use this interface to manage and compile levels and "
            "holes for Tiltworld and" +
                std::string(10, ' ') + " ");
  // The two rows gain 10 and 1 spaces, which makes 204 into 215; each padding stands beside the
  // space already there.
  EXPECT_EQ(wrapped.substr(100, 100),
            "Tiltgreen. Filter may be adjusted to list only certain maps, "
            "and/or change directories. Additional  ");
  EXPECT_EQ(wrapped.substr(200), "commands below.");
}
