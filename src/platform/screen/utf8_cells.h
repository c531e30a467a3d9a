// Text is UTF-8, and the screen gives each character one cell: a well-formed character of two
// to four bytes is one cell, and so is every other byte (ASCII, or a byte that is not part of a
// well-formed character, which shows as its own code page 437 glyph). Names stay byte strings.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

struct TextCell {
  size_t size = 1;         // bytes, 1 to 4
  char32_t character = 0;  // the code point of a multibyte character, else the byte itself
  bool multibyte = false;  // a well-formed character of two or more bytes
};

// The cell that starts at byte pos (< text.size()), of two or more bytes only where it is a
// well-formed character.
TextCell multibyteCellAt(std::string_view text, size_t pos);
inline TextCell cellAt(std::string_view text, size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  return byte < 0x80 ? TextCell{1, byte, false} : multibyteCellAt(text, pos);  // ASCII: at once
}
size_t cellCount(std::string_view text);
// How many bytes the first n cells take (the whole text when it has fewer cells).
size_t bytesOfCells(std::string_view text, size_t n);
// The start of the cell that ends at byte pos, a cell boundary above 0.
size_t cellStartBefore(std::string_view text, size_t pos);
// True when the text is exactly one well-formed multibyte character that is not a control.
bool isOneTypedCharacter(std::string_view text);
std::string utf8Of(char32_t character);
