#include "app/key_text.h"

#include <algorithm>
#include <cstring>
#include <sstream>

static bool isHeading(const KeyListLine& line) {
  return line.keys[0] == '\0';
}

// The words of text in lines of at most width characters; a longer word has a line of its own.
static std::vector<std::string> wrappedWords(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= width)
      lines.back() += " " + word;
    else
      lines.push_back(word);
  }
  return lines;
}

std::string keyListPlainText(const std::vector<KeyListLine>& lines, size_t width) {
  constexpr size_t indent = 2;
  size_t widest = 0;
  for (const KeyListLine& line : lines) {
    if (!isHeading(line)) widest = std::max(widest, std::strlen(line.keys));
  }
  const size_t column = indent + widest + 2;
  const size_t room = width > column + 20 ? width - column : 20;  // a narrow width still reads
  std::string text;
  for (const KeyListLine& line : lines) {
    if (isHeading(line)) {
      text += std::string(line.what) + ":\n";
      continue;
    }
    std::string start = std::string(indent, ' ') + line.keys;
    for (const std::string& part : wrappedWords(line.what, room)) {
      text += start + std::string(column - start.size(), ' ') + part + "\n";
      start.clear();
    }
  }
  return text;
}

// Text as roff reads it: a backslash escaped, a line never taken for a request.
static std::string roffText(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\')
      escaped += "\\e";
    else if (c == '"')
      escaped += "\\(dq";
    else
      escaped += c;
  }
  if (!escaped.empty() && (escaped[0] == '.' || escaped[0] == '\'')) escaped.insert(0, "\\&");
  return escaped;
}

std::string keyListManualSection(const std::vector<KeyListLine>& lines) {
  std::string page = ".SH KEYS\n";
  for (const KeyListLine& line : lines) {
    if (isHeading(line)) {
      page += ".SS \"" + roffText(line.what) + "\"\n";
      continue;
    }
    page += ".TP\n.B \"" + roffText(line.keys) + "\"\n";
    // Short lines keep the source readable; roff fills them again.
    for (const std::string& part : wrappedWords(line.what, 72)) page += roffText(part) + "\n";
    page.pop_back();
    if (page.back() != '.') page += '.';  // the F1 page's lines are not sentences; these are
    page += '\n';
  }
  return page;
}
