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

// The names a compile's output holds that are never words of its message: its map's and its
// compiled file's, without their folders.
struct OwnNames {
  std::string map, compiled;
};
OwnNames ownNamesOf(const std::string& mapPath);

// "error", "warning", "unknown", "cannot", "failed" or "missing" (or the same with an "s"), in
// any case, as a whole word of the message: never inside a path (a blank-separated word that
// holds a "/") or a word that names the map or its compiled file, so that a level named
// "missing_piece" or "trial-and-error" is no warning.
bool reportsTrouble(const std::string& line, const OwnNames& names = {});
std::vector<OutputRow> outputRows(const std::string& output, size_t width,
                                  const OwnNames& names = {});
// The lines of output that the view marks, each counted once however many rows it takes.
size_t troubleLineCount(const std::string& output, const OwnNames& names = {});
