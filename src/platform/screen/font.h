// The 8 x 16 screen glyphs in code page 437 order, generated at build time from the VGA font.
#pragma once
#include <cstdint>

// fontGlyphs[b][r]: pixel row r of the glyph for byte b; bit 7 is the cell's leftmost pixel.
extern const uint8_t fontGlyphs[256][16];
