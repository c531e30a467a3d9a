#include "platform/screen/cp437.h"

#include <array>
#include <cstdint>

static constexpr char32_t highestCharacter = 0x266B;  // the highest code point in the table

// Character to glyph byte, 0 where there is none (byte 0 is never a character's glyph).
static const std::array<uint8_t, highestCharacter + 1>& glyphTable() {
  static const auto table = [] {
    std::array<uint8_t, highestCharacter + 1> t{};
    for (int byte = 1; byte < 255; ++byte) t[cp437Unicode[byte]] = uint8_t(byte);
    t[0x00A0] = 255;
    return t;
  }();
  return table;
}

int cp437Glyph(char32_t character) {
  if (character > highestCharacter) return -1;
  const uint8_t glyph = glyphTable()[character];
  return glyph == 0 ? -1 : glyph;
}
