// Build-time generator: the program's icon (platform/screen/app_icon.h) as a square PNG, deflated.
// Usage: icon_gen SIZE out.png (SIZE a multiple of 16: 16 to 256 are installed)
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/screen/app_icon.h"

using Bytes = std::vector<uint8_t>;

static void putBigEndian(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

static void putChunk(Bytes& png, const char* type, const Bytes& data) {
  putBigEndian(png, uint32_t(data.size()));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putBigEndian(png, uint32_t(crc32(0, png.data() + typeAt, uInt(png.size() - typeAt))));
}

// RGBA rows, each after its filter byte 0 (none): icon themes and software centres expect an
// alpha channel, even where every pixel is opaque.
static Bytes iconRows(int size) {
  const std::vector<uint32_t> pixels = appIconPixels(size);
  Bytes raw;
  raw.reserve(size_t(size) * (1 + 4 * size_t(size)));
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);
    for (int x = 0; x < size; ++x) {
      const uint32_t color = pixels[size_t(y) * size + x];
      for (int shift : {16, 8, 0, 24}) raw.push_back(uint8_t(color >> shift));
    }
  }
  return raw;
}

static bool deflated(const Bytes& raw, Bytes& out) {
  uLongf length = compressBound(uLong(raw.size()));
  out.resize(length);
  if (compress2(out.data(), &length, raw.data(), uLong(raw.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return false;
  }
  out.resize(length);
  return true;
}

static bool png(int size, Bytes& out) {
  Bytes header, data;
  putBigEndian(header, uint32_t(size));
  putBigEndian(header, uint32_t(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no filter, no interlace
  if (!deflated(iconRows(size), data)) return false;
  out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  putChunk(out, "IHDR", header);
  putChunk(out, "IDAT", data);
  putChunk(out, "IEND", {});
  return true;
}

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (!appIconSizeValid(size)) {
    std::fputs("usage: icon_gen SIZE out.png (SIZE a multiple of 16, at most 1024)\n", stderr);
    return 2;
  }
  Bytes image;
  if (!png(size, image)) {
    std::fputs("icon_gen: deflate failed\n", stderr);
    return 1;
  }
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
