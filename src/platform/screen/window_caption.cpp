/*
 * Builds the caption cell by cell, so bytes outside well-formed UTF-8 still come out as valid
 * text.
 */
#include "platform/screen/window_caption.h"

#include "platform/screen/cp437.h"
#include "platform/screen/utf8_cells.h"

std::string utf8Caption(const std::string& title) {
  std::string text;
  for (size_t pos = 0; pos < title.size();) {
    const TextCell cell = cellAt(title, pos);
    if (cell.multibyte) {
      text.append(title, pos, cell.size);
    } else {
      const char32_t c = cp437Unicode[static_cast<unsigned char>(title[pos])];
      // A zero table entry becomes a space, keeping NUL out.
      text += utf8Of(c == 0 ? U' ' : c);
    }
    pos += cell.size;
  }
  return text;
}
