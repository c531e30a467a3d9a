// Build-time generator: the program's icon, "bU" as the screen draws it (the header's cyan on
// black, from the same VGA glyphs), scaled by a whole factor to a square PNG.
// Usage: icon_gen SIZE out.png (SIZE a multiple of 16: 48 and 128 are installed)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/text_screen.h"

static const char* const iconText = "bU";

using Bytes = std::vector<uint8_t>;

static void putBigEndian(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

static uint32_t crc32(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

static uint32_t adler32(const Bytes& data) {
  uint32_t a = 1, b = 0;
  for (uint8_t byte : data) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

static void putChunk(Bytes& png, const char* type, const Bytes& data) {
  putBigEndian(png, uint32_t(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  png.insert(png.end(), typed.begin(), typed.end());
  putBigEndian(png, crc32(typed.data(), typed.size()));
}

// A zlib stream of stored (uncompressed) deflate blocks: an icon needs no compressor.
static Bytes zlibStored(const Bytes& raw) {
  Bytes out = {0x78, 0x01};
  size_t at = 0;
  do {
    const size_t length = raw.size() - at < 65535 ? raw.size() - at : 65535;
    out.push_back(at + length == raw.size() ? 1 : 0);  // BFINAL on the last block, type 00
    out.push_back(uint8_t(length));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(~length));
    out.push_back(uint8_t(~length >> 8));
    out.insert(out.end(), raw.begin() + long(at), raw.begin() + long(at + length));
    at += length;
  } while (at < raw.size());
  putBigEndian(out, adler32(raw));
  return out;
}

static bool inked(int x, int y) {
  const unsigned char byte = uint8_t(iconText[x / cellWidth]);
  return fontGlyphs[byte][y] & (0x80 >> (x % cellWidth));
}

static bool rowInked(int y) {
  for (int x = 0; x < cellWidth * 2; ++x) {
    if (inked(x, y)) return true;
  }
  return false;
}

// RGB rows, each after its filter byte 0 (none); the letters centred from top to bottom.
static Bytes iconRows(int size) {
  const int scale = size / cellHeight;
  int top = 0, bottom = cellHeight - 1;
  while (top < bottom && !rowInked(top)) ++top;
  while (bottom > top && !rowInked(bottom)) --bottom;
  const int shift = (cellHeight - (bottom - top + 1)) / 2 - top;  // in glyph rows
  Bytes raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    const int glyphRow = y / scale - shift;
    const bool inside = glyphRow >= 0 && glyphRow < cellHeight;
    for (int x = 0; x < size; ++x) {
      const Color color = inside && inked(x / scale, glyphRow) ? colorCyan : colorBlack;
      for (int shift = 16; shift >= 0; shift -= 8) raw.push_back(uint8_t(color >> shift));
    }
  }
  return raw;
}

static Bytes png(int size) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  putBigEndian(header, uint32_t(size));
  putBigEndian(header, uint32_t(size));
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", zlibStored(iconRows(size)));
  putChunk(out, "IEND", {});
  return out;
}

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < cellHeight || size % cellHeight != 0 || size > 1024) {
    std::fputs("usage: icon_gen SIZE out.png (SIZE a multiple of 16, at most 1024)\n", stderr);
    return 2;
  }
  const Bytes image = png(size);
  // Written under a temporary name and renamed, so a failed build leaves no half icon.
  const std::string partial = std::string(argv[2]) + ".part";
  FILE* file = std::fopen(partial.c_str(), "wb");
  bool written = file && std::fwrite(image.data(), 1, image.size(), file) == image.size();
  if (file && std::fclose(file) != 0) written = false;
  if (!written || std::rename(partial.c_str(), argv[2]) != 0) {
    std::perror(argv[2]);
    std::remove(partial.c_str());
    return 1;
  }
  return 0;
}
