// The program's icon, "bU" as the screen draws it (the header's cyan on black, from the same VGA
// glyphs), scaled by a whole factor to a square: the window's icon and the installed PNGs.
#pragma once
#include <cstdint>
#include <vector>

// The sizes installed and offered to the window manager (BAKEUI_ICON_SIZES in the build).
inline constexpr int appIconSizes[] = {16, 32, 48, 128, 256};

// True for a size the picture scales to: a multiple of the glyph height, at most 1024.
bool appIconSizeValid(int size);

// size x size pixels, row by row, as 0xAARRGGBB (all opaque: the tile has no border).
std::vector<uint32_t> appIconPixels(int size);
