/*
 * Splits UTF-8 text into cells by decoding the raw bytes on every call, with no stored state. The
 * forward walks advance by the size cellAt reports, which is at least 1, so they end even on
 * malformed input. The backward step asks the same decoder, which keeps both directions on the
 * same boundaries. utf8Of does the reverse, turning a code point into bytes.
 */
#include "platform/screen/utf8_cells.h"

// The range the second byte must lie in after a lead byte, for well-formed UTF-8: this rules
// out overlong forms, surrogates and code points above U+10FFFF.
static bool secondByteFits(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0 && second <= 0xBF;
  if (lead == 0xED) return second >= 0x80 && second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90 && second <= 0xBF;
  if (lead == 0xF4) return second >= 0x80 && second <= 0x8F;
  return second >= 0x80 && second <= 0xBF;
}

// C0 and C1 could only begin overlong forms and F5 upward would pass U+10FFFF, so they get 1, as
// continuation bytes do.
static size_t sequenceLength(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

TextCell multibyteCellAt(std::string_view text, size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  TextCell lone{1, lead, false};
  const size_t length = sequenceLength(lead);
  if (length == 1 || text.size() - pos < length) return lone;
  if (!secondByteFits(lead, static_cast<unsigned char>(text[pos + 1]))) return lone;
  // The mask keeps the lead's payload bits: for E2 82 AC, 0x7F >> 3 is 0x0F, giving 2, then 0x82,
  // then 0x20AC.
  char32_t character = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[pos + k]);
    if ((next & 0xC0) != 0x80) return lone;
    character = (character << 6) | (next & 0x3F);
  }
  return TextCell{length, character, true};
}

size_t cellCount(std::string_view text) {
  size_t cells = 0;
  for (size_t pos = 0; pos < text.size(); pos += cellAt(text, pos).size) ++cells;
  return cells;
}

size_t bytesOfCells(std::string_view text, size_t n) {
  size_t pos = 0;
  for (size_t cells = 0; cells < n && pos < text.size(); ++cells) pos += cellAt(text, pos).size;
  return pos;
}

// A lead byte never continues a character, so a well-formed one ending at pos starts a cell.
size_t cellStartBefore(std::string_view text, size_t pos) {
  // Stopping at length <= pos keeps pos - length from wrapping below zero near the start of the
  // text.
  for (size_t length = 2; length <= 4 && length <= pos; ++length) {
    if (cellAt(text, pos - length).size == length) return pos - length;
  }
  return pos - 1;
}

bool isOneTypedCharacter(std::string_view text) {
  if (text.empty()) return false;
  const TextCell cell = cellAt(text, 0);
  return cell.multibyte && cell.size == text.size() && cell.character >= 0xA0;
}

std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    // For example 0xF6: 0xF6 >> 6 is 3, giving C3, and the low six bits are 0x36, giving B6.
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}
