// Reads an 800 x 600 screen image back from a BMP file: a saved screenshot, or a window inside
// a larger screenshot of the display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Fills page with the 800 x 600 region whose top-left pixel is at (offsetX, offsetY), as
// 0xFFRRGGBB pixels, reading one row at a time. Accepts uncompressed BMPs of 24 or 32 bits, or
// 1, 4 or 8 bits with a palette, bottom-up or top-down. Returns "" or why the file was refused.
std::string readScreenBmp(const std::string& path, long offsetX, long offsetY,
                          std::vector<uint32_t>& page);
