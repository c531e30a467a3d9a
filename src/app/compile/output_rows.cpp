#include "app/compile/output_rows.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "mapfile/level_files.h"
#include "platform/files/path_parts.h"
#include "platform/screen/utf8_cells.h"

static const char* const troubleWords[] = {"error",  "warning", "unknown",
                                           "cannot", "failed",  "missing"};

OwnNames ownNamesOf(const std::string& mapPath) {
  return OwnNames{lastName(mapPath), lastName(compiledPathOf(mapPath))};
}

// Letters, digits, "_" and every byte of a character beyond ASCII go on a word.
static bool isWordByte(unsigned char c) {
  return std::isalnum(c) || c == '_' || c >= 0x80;
}

// Each of the compile's own names, blanks and all, becomes one "/": the word that held it then
// reads as a path.
static void markOwnNames(std::string& line, const OwnNames& names) {
  for (const std::string* name : {&names.compiled, &names.map}) {
    if (name->empty()) continue;
    for (size_t at = line.find(*name); at != std::string::npos; at = line.find(*name, at + 1)) {
      line.replace(at, name->size(), "/");
    }
  }
}

static bool holdsWholeWord(std::string_view word, std::string_view wanted) {
  for (size_t at = word.find(wanted); at != std::string_view::npos;
       at = word.find(wanted, at + 1)) {
    size_t end = at + wanted.size();
    if (end < word.size() && word[end] == 's') ++end;  // "errors", "warnings"
    const bool startsWord = at == 0 || !isWordByte(static_cast<unsigned char>(word[at - 1]));
    const bool endsWord = end == word.size() || !isWordByte(static_cast<unsigned char>(word[end]));
    if (startsWord && endsWord) return true;
  }
  return false;
}

bool reportsTrouble(const std::string& line, const OwnNames& names) {
  std::string lower(line);
  markOwnNames(lower, names);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  const std::string_view text(lower);
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find_first_of(" \t", start), text.size());
    const std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty() || word.find('/') != std::string_view::npos) continue;
    for (const char* wanted : troubleWords) {
      if (holdsWholeWord(word, wanted)) return true;
    }
  }
  return false;
}

// One cell's bytes, held apart so that writing over a cell never moves the rest of the line.
struct LineCell {
  char bytes[4];
  unsigned char size;
};

static LineCell lineCell(std::string_view text, size_t size) {
  LineCell cell{{text[0]}, static_cast<unsigned char>(size)};
  for (size_t k = 1; k < size; ++k) cell.bytes[k] = text[k];
  return cell;
}

// One finished line, cut into rows of width cells; an empty line still takes a row.
static void addLine(std::vector<OutputRow>& rows, const std::vector<LineCell>& line, size_t width,
                    const OwnNames& names) {
  std::string text;
  text.reserve(line.size());
  std::vector<size_t> cuts{0};  // where each row starts, in bytes
  for (size_t i = 0; i < line.size(); ++i) {
    if (i > 0 && i % width == 0) cuts.push_back(text.size());
    text.append(line[i].bytes, line[i].size);
  }
  cuts.push_back(text.size());
  const bool marked = reportsTrouble(text, names);
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    rows.push_back({text.substr(cuts[k], cuts[k + 1] - cuts[k]), marked});
  }
}

// Writes a cell where a terminal's cursor would stand, over what was there.
static void put(std::vector<LineCell>& line, size_t& column, LineCell cell) {
  if (column < line.size()) {
    line[column] = cell;
  } else {
    line.push_back(cell);
  }
  ++column;
}

std::vector<OutputRow> outputRows(const std::string& output, size_t width, const OwnNames& names) {
  std::vector<OutputRow> rows;
  std::vector<LineCell> line;
  size_t column = 0;
  const LineCell blank = lineCell(" ", 1);
  for (size_t pos = 0; pos < output.size();) {
    const TextCell cell = cellAt(output, pos);
    const char byte = output[pos];
    if (byte == '\n') {
      addLine(rows, line, width, names);
      line.clear();
      column = 0;
    } else if (byte == '\r') {
      column = 0;
    } else if (byte == '\t') {
      do put(line, column, blank);
      while (column % 8 != 0);
    } else {
      put(line, column, lineCell(std::string_view(output).substr(pos), cell.size));
    }
    pos += cell.size;
  }
  if (!line.empty()) addLine(rows, line, width, names);
  return rows;
}

size_t troubleLineCount(const std::string& output, const OwnNames& names) {
  size_t marked = 0;
  // One row per line: the lines as the view leaves them, carriage returns applied.
  for (const OutputRow& row : outputRows(output, SIZE_MAX, names)) marked += row.marked ? 1 : 0;
  return marked;
}
