#include "text/wrap_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/screen/utf8_cells.h"

double floorMod(double a, double b) {
  if (b == 0) return 1e300;  // never 0, so no row end is ever found
  return a - b * std::floor(a / b);
}

std::string wrapText(const std::string& text, uint16_t width) {
  // The 16-bit position counter cannot walk a longer text.
  if (text.size() >= 65535) return text;
  // A text shorter than a row reaches no row end; fewer bytes means fewer cells.
  if (text.size() < width) return text;
  // Positions count screen cells: a UTF-8 character is one, like any other byte. In ASCII text
  // (the usual case) cell i starts at byte i and no table is needed.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0; });
  std::vector<size_t> cellStarts;
  if (!ascii) {
    for (size_t pos = 0; pos < text.size(); pos += cellAt(text, pos).size)
      cellStarts.push_back(pos);
  }
  const auto startOf = [&](size_t cell) { return ascii ? cell : cellStarts[cell]; };
  const auto length = static_cast<uint16_t>(ascii ? text.size() : cellStarts.size());
  // Padding only ever goes after the padding before it, so the result is built front to back:
  // inserting into the middle would make a long text quadratic.
  std::string result;
  result.reserve(text.size());
  size_t copied = 0;
  uint16_t added = 0;
  uint16_t lastSpace = 0;
  for (uint16_t i = 1; i <= length; ++i) {
    if (text[startOf(i - 1)] == ' ') lastSpace = i;
    if (floorMod(static_cast<double>(added) + i, width) != 0) continue;
    uint16_t pad = 0;
    if (lastSpace > 0) {
      pad = static_cast<uint16_t>(width - floorMod(static_cast<double>(added) + lastSpace, width));
    }
    if (pad == width) pad = 0;
    if (pad > 0) {
      const size_t at = startOf(lastSpace - 1);
      result.append(text, copied, at - copied).append(pad, ' ');
      copied = at;
      added = static_cast<uint16_t>(added + pad);
    }
    lastSpace = 0;
  }
  return result.append(text, copied, std::string::npos);
}
