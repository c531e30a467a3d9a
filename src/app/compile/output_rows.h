// A compiler's output as the screen rows that show it: each line as a terminal would leave it
// (a carriage return starts the line over, so progress lines show their last state), cut into
// rows of the screen's width, with the lines that report trouble marked. Columns count cells:
// a well-formed UTF-8 character is one, and so is every other byte.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct OutputRow {
  std::string text;  // at most the width in cells; control bytes stay, to show as glyphs
  bool marked = false;
};

// "error", "warning", "unknown", "cannot", "failed" or "missing", in any case.
bool reportsTrouble(const std::string& line);
std::vector<OutputRow> outputRows(const std::string& output, size_t width);
// The lines of output that the view marks, each counted once however many rows it takes.
size_t troubleLineCount(const std::string& output);
