/*
 * Checks the cell functions against well-formed, broken and boundary byte sequences, and then the
 * lookup from a character to its code page 437 glyph. The first test runs one table through
 * counting, a forward walk and a backward walk, so a disagreement between them shows up per case.
 * The others pin decoded values, prefix lengths, the encoding round trip and what counts as one
 * typed character.
 */
#include "platform/screen/utf8_cells.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/cp437.h"

TEST(Utf8Cells, WellFormedCharactersAreOneCellAndEveryOtherByteIsOne) {
  struct Case {
    const char* what;
    std::string text;
    size_t cells;
    size_t firstCellSize;
  };
  // A rejected lead takes up only itself, and decoding resumes at the next byte. In the surrogate
  // case ED refuses A0 as its second byte, then A0 and 80 each stand alone, which makes three
  // cells.
  const Case cases[] = {
      {"ASCII", "hole01", 6, 1},
      {"two-byte", "h\xc3\xb6hle", 5, 1},
      {"sharp s first", "\xc3\x9f", 1, 2},
      {"three-byte euro", "\xe2\x82\xac!", 2, 3},
      {"four-byte emoji", "\xf0\x9f\x98\x80x", 2, 4},
      {"cut short at the end", "ab\xc3", 3, 1},
      {"lead then ASCII", "\xc3x", 2, 1},
      {"stray continuation", "\x80\xbf", 2, 1},
      {"overlong slash", "\xc0\xaf", 2, 1},
      {"overlong three-byte", "\xe0\x80\x80", 3, 1},
      {"surrogate", "\xed\xa0\x80", 3, 1},
      {"above U+10FFFF", "\xf4\x90\x80\x80", 4, 1},
      {"F5 lead", "\xf5\x80\x80\x80", 4, 1},
      {"lead broken in the third byte", "\xe2\x82x", 3, 1},
      {"code page 437 bytes", "h\x94hle", 5, 1},
      {"byte 255", "\xff\xfe", 2, 1},
      {"empty", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(cellCount(c.text), c.cells);
    if (!c.text.empty()) {
      EXPECT_EQ(cellAt(c.text, 0).size, c.firstCellSize);
    }
    // Forward and backward walks agree on every cell boundary.
    std::vector<size_t> starts;
    for (size_t pos = 0; pos < c.text.size(); pos += cellAt(c.text, pos).size)
      starts.push_back(pos);
    // The end of the text is a cell boundary, and each result is the starting point for the next
    // step back. Empty text has no starts, so cellStartBefore is not called with 0.
    size_t pos = c.text.size();
    for (size_t k = starts.size(); k > 0; --k) {
      pos = cellStartBefore(c.text, pos);
      EXPECT_EQ(pos, starts[k - 1]);
    }
  }
}

TEST(Utf8Cells, CodePointsAndCellPrefixes) {
  EXPECT_EQ(cellAt("\xc3\xb6", 0).character, U'\u00f6');
  EXPECT_TRUE(cellAt("\xc3\xb6", 0).multibyte);
  EXPECT_EQ(cellAt("\xe2\x82\xac", 0).character, U'\u20ac');
  EXPECT_EQ(cellAt("\xf4\x8f\xbf\xbf", 0).character, U'\U0010ffff');
  EXPECT_EQ(cellAt("\x94", 0).character, U'\x94');
  EXPECT_FALSE(cellAt("\x94", 0).multibyte);
  const std::string name = "caf\xc3\xa9_\xc3\xbc";
  EXPECT_EQ(bytesOfCells(name, 4), 5u);  // "café" is four cells in five bytes
  EXPECT_EQ(bytesOfCells(name, 6), name.size());
  EXPECT_EQ(bytesOfCells(name, 60), name.size());
  EXPECT_EQ(bytesOfCells(name, 0), 0u);
  // U+07FF and U+FFFF are the last code points that fit in two and three bytes, so they guard the
  // limits in utf8Of.
  for (char32_t c : {U'a', U'\u00e9', U'\u20ac', U'\U0001f600', U'\u07ff', U'\uffff'}) {
    EXPECT_EQ(cellAt(utf8Of(c), 0).character, c);
    EXPECT_EQ(cellCount(utf8Of(c)), 1u);
  }
}

TEST(Utf8Cells, OneTypedCharacter) {
  EXPECT_TRUE(isOneTypedCharacter("\xc3\xb6"));
  EXPECT_TRUE(isOneTypedCharacter("\xe2\x82\xac"));
  // U+00A0 is the lowest code point accepted.
  EXPECT_TRUE(isOneTypedCharacter("\xc2\xa0"));
  EXPECT_FALSE(isOneTypedCharacter("\xc2\x85"));  // a C1 control
  EXPECT_FALSE(isOneTypedCharacter("a"));         // single bytes are keys of their own
  EXPECT_FALSE(isOneTypedCharacter("\xc3\xb6x"));
  EXPECT_FALSE(isOneTypedCharacter("\xc3"));
  EXPECT_FALSE(isOneTypedCharacter("\xff\x48"));  // an extended key
  EXPECT_FALSE(isOneTypedCharacter(""));
}

TEST(Cp437Glyph, CharactersFindTheirGlyphs) {
  // Bytes 0 and 255 stay out of the round trip; the checks below cover them through U+00A0, which
  // gives 255, and code point 0, which gives -1.
  for (int byte = 1; byte < 255; ++byte) EXPECT_EQ(cp437Glyph(cp437Unicode[byte]), byte) << byte;
  EXPECT_EQ(cp437Glyph(U'\u00f6'), 0x94);
  EXPECT_EQ(cp437Glyph(U'\u00df'), 0xE1);
  EXPECT_EQ(cp437Glyph(U'\u00a3'), 0x9C);
  EXPECT_EQ(cp437Glyph(U'\u00a0'), 255);
  EXPECT_EQ(cp437Glyph(U'\u20ac'), -1);
  EXPECT_EQ(cp437Glyph(U'\u00d7'), -1);
  EXPECT_EQ(cp437Glyph(U'\U0001f600'), -1);
  EXPECT_EQ(cp437Glyph(0), -1);
}
