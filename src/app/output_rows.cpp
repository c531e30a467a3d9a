/*
 * Replays program output one line at a time as a terminal would, then cuts each finished line into
 * rows of at most the given width in bytes.
 */
#include "app/output_rows.h"

#include <algorithm>
#include <cctype>

static const char* const troubleWords[] = {"error",  "warning", "unknown",
                                           "cannot", "failed",  "missing"};

bool reportsTrouble(const std::string& line) {
  std::string lower(line);
  // tolower is undefined for most negative values, which a plain char may hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  for (const char* word : troubleWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

// One finished line, cut into rows; an empty line still takes a row.
static void addLine(std::vector<OutputRow>& rows, const std::string& line, size_t width) {
  // Judged on the whole line, so a word cut between two rows still marks both.
  const bool marked = reportsTrouble(line);
  size_t at = 0;
  do {
    rows.push_back({line.substr(at, width), marked});
    // The width must be above 0, or a line with text in it would never end.
    at += width;
  } while (at < line.size());
}

// Writes a byte where a terminal's cursor would stand, over what was there.
static void put(std::string& line, size_t& column, char byte) {
  if (column < line.size()) {
    line[column] = byte;
  } else {
    line.push_back(byte);
  }
  ++column;
}

std::vector<OutputRow> outputRows(const std::string& output, size_t width) {
  std::vector<OutputRow> rows;
  std::string line;
  size_t column = 0;
  for (const char byte : output) {
    if (byte == '\n') {
      addLine(rows, line, width);
      line.clear();
      column = 0;
    } else if (byte == '\r') {
      // Nothing is erased: "long line", a return and "short" leave "shortline".
      column = 0;
    } else if (byte == '\t') {
      // A tab writes at least one blank: from column 8 it runs to 16.
      do put(line, column, ' ');
      while (column % 8 != 0);
    } else {
      put(line, column, byte);
    }
  }
  if (!line.empty()) addLine(rows, line, width);
  return rows;
}
