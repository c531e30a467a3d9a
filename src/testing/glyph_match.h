// Reads text back from a page by exact glyph match against the screen font.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a cell shows: the glyph byte (-1 when no glyph fits) and the colours it was printed in.
struct CellMatch {
  int glyph = -1;
  bool blank = false;  // one colour only: foreground and background both give it
  uint32_t foreground = 0;
  uint32_t background = 0;
};

// Cell at row (1 to 37) and column (1 to 100) of an 800 x 600 page; ties between glyphs prefer
// the printable ASCII bytes 32 to 126, then the lowest byte.
CellMatch matchCell(const std::vector<uint32_t>& page, int row, int column);

// The text of one row (1 to 37) of a page, read back by exact glyph match; a blank cell reads
// as a space, and a cell that matches no glyph as unmatchedCell. A bad row or page gives "".
constexpr char unmatchedCell = char(0xB0);  // the light shade glyph, never printed by bakeUI
std::string pageRowText(const std::vector<uint32_t>& page, int row);
// Text without the blanks that end it, and a row read back that way.
std::string trimmedText(std::string text);
std::string trimmedRow(const std::vector<uint32_t>& page, int row);
// The foreground and background colour of a cell as printed; a blank cell gives its one colour
// as both, a cell that matches no glyph the first two colours found in it.
void cellColors(const std::vector<uint32_t>& page, int row, int column, uint32_t& foreground,
                uint32_t& background);
