// Reads the 37 text rows of an 800 x 600 bakeUI screen from a BMP screenshot, by exact glyph
// match against the screen font, and prints them as UTF-8.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/screen/cp437.h"
#include "platform/screen/text_screen.h"
#include "testing/glyph_match.h"
#include "testing/screen_bmp.h"

// Arguments are parsed into Options, readScreenBmp fills one page of pixels, and main walks that
// page row by row, gathering the output in a single string. rowUtf8 and rowColors both call
// matchCell on the same cells, so a text line and its colour line rest on the same matches.
// Nothing goes to stdout before the page has been read, so a failed read gives only a message on
// stderr.
static const char usage[] =
    "usage: shot2text [--colors] [--offset X,Y] shot.bmp\n"
    "\n"
    "Prints the 37 text rows (100 cells each) of the 800 x 600 screen whose top-left pixel is\n"
    "at X,Y (default 0,0) of an uncompressed BMP (24 or 32 bits, or 1, 4 or 8 with a palette,\n"
    "as ImageMagick writes a screenshot of few colours), as UTF-8 in code page 437.\n"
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

static bool fail(const std::string& message) {
  std::fprintf(stderr, "shot2text: %s\n", message.c_str());
  return false;
}

// The end pointer of strtol does the checking: it stays at the start when there are no digits, so
// ",5" and "5," both fail, and "5,6x" fails on the character left over. On failure options may
// already hold a new offset, so the caller must not go on with it.
static bool parseOffset(const char* text, Options& options) {
  char* end = nullptr;
  options.offsetX = std::strtol(text, &end, 10);
  if (end == text || *end != ',') return false;
  const char* second = end + 1;
  options.offsetY = std::strtol(second, &end, 10);
  return end != second && *end == '\0' && options.offsetX >= 0 && options.offsetY >= 0;
}

// A final "--offset" without a value falls through to the '-' test and is refused, as is a second
// path. A repeated offset replaces the earlier one.
static bool parseArguments(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--colors") {
      options.colors = true;
    } else if (argument == "--offset" && i + 1 < argc) {
      if (!parseOffset(argv[++i], options)) return false;
    } else if (argument.rfind("--offset=", 0) == 0) {
      // 9 is the length of "--offset=".
      if (!parseOffset(argv[i] + 9, options)) return false;
    } else if (argument.empty() || argument[0] == '-' || !options.path.empty()) {
      return false;
    } else {
      options.path = argument;
    }
  }
  return !options.path.empty();
}

// Three bytes are the longest form, so code must be below 0x10000. U+2592 takes the last branch
// and becomes E2 96 92.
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
    // A zero code becomes a blank; a NUL in the text would make fputs in main stop there.
    appendUtf8(text, code == 0 ? U' ' : code);
  }
  return text;
}

struct ColorRun {
  int first = 0, last = 0;
  // False as long as the run holds only blank cells; foreground means nothing until then.
  bool foregroundKnown = false;
  uint32_t foreground = 0, background = 0;
};

static std::string hexColor(uint32_t color) {
  char text[8];
  // The mask keeps the text to six digits, which fit the buffer with their NUL.
  std::snprintf(text, sizeof text, "%06X", unsigned(color & 0xFFFFFF));
  return text;
}

static std::string rowColors(const std::vector<uint32_t>& page, int row) {
  std::vector<ColorRun> runs;
  for (int column = 1; column <= textColumns; ++column) {
    const CellMatch cell = matchCell(page, row, column);
    ColorRun* run = runs.empty() ? nullptr : &runs.back();
    // A run that began blank on 000080 accepts a following FFFFFF glyph on 000080 and takes its
    // foreground; a FFFF00 glyph after that starts a new run.
    const bool joins = run && run->background == cell.background &&
                       (cell.blank || !run->foregroundKnown || run->foreground == cell.foreground);
    if (!joins) {
      runs.push_back(ColorRun{column, column, false, 0, cell.background});
      // Taken again because push_back may move the runs.
      run = &runs.back();
    }
    run->last = column;
    if (!cell.blank && !run->foregroundKnown) {
      run->foregroundKnown = true;
      run->foreground = cell.foreground;
    }
  }
  // This blank and the one before each run make the two that open the line.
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
  std::vector<uint32_t> page;
  const std::string error = readScreenBmp(options.path, options.offsetX, options.offsetY, page);
  if (!error.empty()) {
    fail(error);
    return 1;
  }
  std::string out;
  for (int row = 1; row <= textRows; ++row) {
    out += rowUtf8(page, row) + "\n";
    if (options.colors) out += rowColors(page, row) + "\n";
  }
  std::fputs(out.c_str(), stdout);
  // Output is buffered, so a failed write, such as on a full disk, may show only at the flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
