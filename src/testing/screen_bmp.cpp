/*
 * Extracts one screen-sized region from an uncompressed BMP file as opaque pixels. The headers are
 * parsed into a BmpLayout first, with the palette for files of 8 bits or fewer, and the region is
 * then read row by row by seeking to computed offsets. Each step reports failure as a text, where
 * an empty string means success, and a later step runs only if the earlier one succeeded.
 */
#include "testing/screen_bmp.h"

#include <cstdio>
#include <memory>

#include "platform/screen/text_screen.h"

// The part of a BMP's headers needed to locate its pixel rows.
struct BmpLayout {
  uint32_t pixelOffset = 0;
  long width = 0;
  long height = 0;  // always positive here
  bool topDown = false;
  int bitsPerPixel = 0;
  // Includes the padding that brings each stored row to a multiple of 4 bytes.
  long rowBytes = 0;
  std::vector<uint32_t> palette;  // for 1-, 4- and 8-bit files
};

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// Built byte by byte, so neither the host's byte order nor the alignment of the address matters.
static uint32_t le16(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}
static uint32_t le32(const uint8_t* at) {
  return le16(at) | le16(at + 2) << 16;
}

// Pixels and palette entries both store blue, green, red; a fourth byte, if present, is ignored
// and alpha is set to 0xFF.
static uint32_t opaque(const uint8_t* blueGreenRed) {
  return 0xFF000000u | uint32_t(blueGreenRed[2]) << 16 | uint32_t(blueGreenRed[1]) << 8 |
         blueGreenRed[0];
}

static std::string readPalette(FILE* file, uint32_t infoSize, uint32_t colorsUsed,
                               BmpLayout& layout) {
  // A count of 0 means the full palette for the depth, so 4 bits give 16 entries.
  const uint32_t entries = colorsUsed ? colorsUsed : 1u << layout.bitsPerPixel;
  if (entries > 256u) return "bad palette size";
  std::vector<uint8_t> table(size_t(entries) * 4);
  // The palette follows the info header, whose size varies, so its place is computed from
  // infoSize.
  if (std::fseek(file, long(14 + infoSize), SEEK_SET) != 0 ||
      std::fread(table.data(), 1, table.size(), file) != table.size())
    return "the file ends inside its palette";
  // All 256 slots are filled with black first, so an 8-bit index beyond the declared colours still
  // lands inside the vector.
  layout.palette.assign(256, 0xFF000000u);
  for (size_t i = 0; i < entries; ++i) layout.palette[i] = opaque(table.data() + 4 * i);
  return "";
}

static std::string readLayout(FILE* file, BmpLayout& layout) {
  uint8_t header[14 + 56] = {};
  // A short read is acceptable from 54 bytes on; the 16 bytes after those matter only for bit
  // field masks.
  const size_t got = std::fread(header, 1, sizeof header, file);
  if (got < 14 + 40 || header[0] != 'B' || header[1] != 'M') return "not a BMP file";
  const uint8_t* info = header + 14;
  const uint32_t infoSize = le32(info);
  if (infoSize < 40) return "unsupported BMP header (OS/2 or older)";
  layout.pixelOffset = le32(header + 10);
  layout.width = long(int32_t(le32(info + 4)));
  // The height is signed: a negative value marks rows stored from the top down.
  const long height = long(int32_t(le32(info + 8)));
  layout.topDown = height < 0;
  layout.height = height < 0 ? -height : height;
  const uint32_t bits = le16(info + 14);
  const uint32_t compression = le32(info + 16);
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
    return "unsupported bits per pixel: " + std::to_string(bits);
  // 32-bit files may declare their channels with bit fields; only the usual layout is read.
  const bool plainFields = compression == 3 && bits == 32 && got >= 14 + 52 &&
                           le32(info + 40) == 0xFF0000 && le32(info + 44) == 0xFF00 &&
                           le32(info + 48) == 0xFF;
  if (compression != 0 && !plainFields) return "compressed BMP files are not read";
  layout.bitsPerPixel = int(bits);
  // Rounds up to whole 32-bit words: 833 pixels of 4 bits are 3332 bits, which take 105 words or
  // 420 bytes.
  layout.rowBytes = (layout.width * long(bits) + 31) / 32 * 4;
  return bits > 8 ? "" : readPalette(file, infoSize, le32(info + 32), layout);
}

// The colour of pixel x of a run of row bytes that starts on a pixel boundary.
static uint32_t pixelAt(const BmpLayout& layout, const uint8_t* line, long x) {
  const int bits = layout.bitsPerPixel;
  if (bits >= 24) return opaque(line + x * (bits / 8));
  // For 4-bit pixels, x = 3 gives bit 12: byte 1, shifted by 8 - 4 - 4 = 0, which is the low half.
  const long bit = x * bits;  // leftmost pixel in the high bits of a byte
  const unsigned index = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  return layout.palette[index];
}

static std::string readRegion(FILE* file, const BmpLayout& layout, long offsetX, long offsetY,
                              std::vector<uint32_t>& page) {
  // As the offsets are not negative, this also refuses a zero or negative width from the header.
  if (offsetX < 0 || offsetY < 0 || layout.width < offsetX + screenWidth ||
      layout.height < offsetY + screenHeight)
    return "the image is smaller than an 800 x 600 screen at the offset";
  const int bits = layout.bitsPerPixel;
  // Only the bytes that hold the region's pixels of a row are read.
  const long firstByte = offsetX * bits / 8;
  // Rounded up, so a last pixel that fills only part of a byte is included. At 4 bits and offset
  // 13 the bytes run from 6 up to 407, and one pixel of byte 6 is skipped.
  const long endByte = ((offsetX + screenWidth) * bits + 7) / 8;
  const long skipped = offsetX - firstByte * 8 / bits;  // pixels before the region in that byte
  std::vector<uint8_t> line(size_t(endByte - firstByte));
  page.assign(size_t(screenWidth) * screenHeight, 0);
  for (long y = 0; y < screenHeight; ++y) {
    const long imageRow = offsetY + y;
    // Bottom-up files store the lowest row first: with height 620 and offsetY 7, the region's top
    // row is file row 612.
    const long fileRow = layout.topDown ? imageRow : layout.height - 1 - imageRow;
    const long at = long(layout.pixelOffset) + fileRow * layout.rowBytes + firstByte;
    if (std::fseek(file, at, SEEK_SET) != 0 ||
        std::fread(line.data(), 1, line.size(), file) != line.size())
      return "the file ends inside its pixel rows";
    uint32_t* out = page.data() + y * screenWidth;
    for (int x = 0; x < screenWidth; ++x) out[x] = pixelAt(layout, line.data(), skipped + x);
  }
  return "";
}

std::string readScreenBmp(const std::string& path, long offsetX, long offsetY,
                          std::vector<uint32_t>& page) {
  File file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return "cannot open " + path;
  BmpLayout layout;
  std::string error = readLayout(file.get(), layout);
  if (error.empty()) error = readRegion(file.get(), layout, offsetX, offsetY, page);
  // A read that fails midway has already filled some rows, so the partial page is dropped.
  if (!error.empty()) page.clear();
  return error;
}
