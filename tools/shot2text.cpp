// Reads the 37 text rows of an 800 x 600 bakeUI screen from a BMP screenshot, by exact glyph
// match against the screen font, and prints them as UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/glyph_match.h"
#include "platform/text_screen.h"

static const char usage[] =
    "usage: shot2text [--colors] [--offset X,Y] shot.bmp\n"
    "\n"
    "Prints the 37 text rows (100 cells each) of the 800 x 600 screen whose top-left pixel is\n"
    "at X,Y (default 0,0) of an uncompressed 24- or 32-bit BMP, as UTF-8 in code page 437.\n"
    "A cell that matches no glyph prints as U+2592 (medium shade).\n"
    "\n"
    "--colors: after each row, a line of colour runs, two blanks then runs separated by blanks:\n"
    "  FIRST-LAST:FOREGROUND/BACKGROUND   e.g.  1-16:FFFFFF/000000 17-100:------/000080\n"
    "columns count from 1, colours are RRGGBB hex. A blank cell shows only its background, so\n"
    "it joins a neighbouring run of that background; a run of blank cells alone has foreground\n"
    "------. A cell that matches no glyph gives the first two colours found in it.\n"
    "\n"
    "Exit status: 0 done, 1 unreadable or unsupported file, 2 bad usage.\n";

struct Options {
  bool colors = false;
  long offsetX = 0;
  long offsetY = 0;
  std::string path;
};

// The part of a BMP's headers needed to locate its pixel rows.
struct BmpLayout {
  uint32_t pixelOffset = 0;
  long width = 0;
  long height = 0;  // always positive here
  bool topDown = false;
  int bytesPerPixel = 0;
  long rowBytes = 0;
};

static uint32_t le16(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}
static uint32_t le32(const uint8_t* at) {
  return le16(at) | le16(at + 2) << 16;
}

static bool fail(const std::string& message) {
  std::fprintf(stderr, "shot2text: %s\n", message.c_str());
  return false;
}

static bool parseOffset(const char* text, Options& options) {
  char* end = nullptr;
  options.offsetX = std::strtol(text, &end, 10);
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  options.offsetY = std::strtol(second, &end, 10);
  return end != second && *end == '\0' && options.offsetX >= 0 && options.offsetY >= 0;
}

static bool parseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--colors") {
      options.colors = true;
    } else if (argument == "--offset" && i + 1 < argc) {
      if (!parseOffset(argv[++i], options)) return false;
    } else if (argument.rfind("--offset=", 0) == 0) {
      if (!parseOffset(argv[i] + 9, options)) return false;
    } else if (argument.empty() || argument[0] == '-' || !options.path.empty()) {
      return false;
    } else {
      options.path = argument;
    }
  }
  return !options.path.empty();
}

static bool readLayout(FILE* file, BmpLayout& layout) {
  uint8_t header[14 + 56] = {};
  const size_t got = std::fread(header, 1, sizeof header, file);
  if (got < 14 + 40 || header[0] != 'B' || header[1] != 'M') return fail("not a BMP file");
  const uint8_t* info = header + 14;
  const uint32_t infoSize = le32(info);
  if (infoSize < 40) return fail("unsupported BMP header (OS/2 or older)");
  layout.pixelOffset = le32(header + 10);
  layout.width = long(int32_t(le32(info + 4)));
  const long height = long(int32_t(le32(info + 8)));
  layout.topDown = height < 0;
  layout.height = height < 0 ? -height : height;
  const uint32_t bits = le16(info + 14);
  const uint32_t compression = le32(info + 16);
  if (bits != 24 && bits != 32) return fail("only 24- and 32-bit BMP files are read");
  // 32-bit files may declare their channels with bit fields; only the usual layout is read.
  const bool plainFields = compression == 3 && bits == 32 && got >= 14 + 52 &&
                           le32(info + 40) == 0xFF0000 && le32(info + 44) == 0xFF00 &&
                           le32(info + 48) == 0xFF;
  if (compression != 0 && !plainFields) return fail("compressed BMP files are not read");
  layout.bytesPerPixel = int(bits / 8);
  layout.rowBytes = (layout.width * long(bits) + 31) / 32 * 4;
  return true;
}

// Reads the 800 x 600 region one file row at a time, so a large screenshot costs no memory.
static bool readScreen(FILE* file, const BmpLayout& layout, const Options& options,
                       std::vector<uint32_t>& page) {
  if (layout.width < options.offsetX + screenWidth ||
      layout.height < options.offsetY + screenHeight)
    return fail("the image is smaller than an 800 x 600 screen at the offset");
  page.assign(size_t(screenWidth) * screenHeight, 0);
  std::vector<uint8_t> line(size_t(screenWidth) * size_t(layout.bytesPerPixel));
  for (long y = 0; y < screenHeight; ++y) {
    const long imageRow = options.offsetY + y;
    const long fileRow = layout.topDown ? imageRow : layout.height - 1 - imageRow;
    const long at = long(layout.pixelOffset) + fileRow * layout.rowBytes +
                    options.offsetX * layout.bytesPerPixel;
    if (std::fseek(file, at, SEEK_SET) != 0 ||
        std::fread(line.data(), 1, line.size(), file) != line.size())
      return fail("the file ends inside its pixel rows");
    uint32_t* out = page.data() + y * screenWidth;
    for (int x = 0; x < screenWidth; ++x) {
      const uint8_t* p = line.data() + x * layout.bytesPerPixel;
      out[x] = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
  }
  return true;
}

static void appendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | code >> 6);
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xE0 | code >> 12);
    out += char(0x80 | (code >> 6 & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

static std::string rowUtf8(const std::vector<uint32_t>& page, int row) {
  std::string text;
  for (int column = 1; column <= textColumns; ++column) {
    const int glyph = matchCell(page, row, column).glyph;
    const char32_t code = glyph < 0 ? char32_t(0x2592) : cp437Unicode[glyph];
    appendUtf8(text, code == 0 ? U' ' : code);
  }
  return text;
}

struct ColorRun {
  int first = 0, last = 0;
  bool foregroundKnown = false;
  uint32_t foreground = 0, background = 0;
};

static std::string hexColor(uint32_t color) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", unsigned(color & 0xFFFFFF));
  return text;
}

static std::string rowColors(const std::vector<uint32_t>& page, int row) {
  std::vector<ColorRun> runs;
  for (int column = 1; column <= textColumns; ++column) {
    const CellMatch cell = matchCell(page, row, column);
    ColorRun* run = runs.empty() ? nullptr : &runs.back();
    const bool joins = run && run->background == cell.background &&
                       (cell.blank || !run->foregroundKnown || run->foreground == cell.foreground);
    if (!joins) {
      runs.push_back(ColorRun{column, column, false, 0, cell.background});
      run = &runs.back();
    }
    run->last = column;
    if (!cell.blank && !run->foregroundKnown) {
      run->foregroundKnown = true;
      run->foreground = cell.foreground;
    }
  }
  std::string text = " ";
  for (const ColorRun& run : runs) {
    text += " " + std::to_string(run.first) + "-" + std::to_string(run.last) + ":" +
            (run.foregroundKnown ? hexColor(run.foreground) : "------") + "/" +
            hexColor(run.background);
  }
  return text;
}

int main(int argc, char** argv) {
  Options options;
  if (!parseArguments(argc, argv, options)) {
    std::fputs(usage, stderr);
    return 2;
  }
  FILE* file = std::fopen(options.path.c_str(), "rb");
  if (!file) {
    fail("cannot open " + options.path);
    return 1;
  }
  BmpLayout layout;
  std::vector<uint32_t> page;
  const bool read = readLayout(file, layout) && readScreen(file, layout, options, page);
  std::fclose(file);
  if (!read) return 1;
  std::string out;
  for (int row = 1; row <= textRows; ++row) {
    out += rowUtf8(page, row) + "\n";
    if (options.colors) out += rowColors(page, row) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
