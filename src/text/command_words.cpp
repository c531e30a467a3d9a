#include "text/command_words.h"

static bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string> commandWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (const char c : line) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;  // "" alone is still a word
    } else if (isBlank(c) && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// One pass over the word into a new one: replacing in place would move the rest of the word
// at every "{}", which a line of millions of them made take minutes.
static bool replacePlaceholders(std::string& word, const std::string& value) {
  static const std::string placeholder = "{}";
  size_t at = word.find(placeholder);
  if (at == std::string::npos) return false;
  std::string replaced;
  size_t from = 0;
  for (; at != std::string::npos; at = word.find(placeholder, from)) {
    replaced.append(word, from, at - from).append(value);
    from = at + placeholder.size();
  }
  replaced.append(word, from, std::string::npos);
  word.swap(replaced);
  return true;
}

std::vector<std::string> withPlaceholder(std::vector<std::string> words, const std::string& value) {
  bool found = false;
  for (std::string& word : words) found = replacePlaceholders(word, value) || found;
  if (!found) words.push_back(value);
  return words;
}
