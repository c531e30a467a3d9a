/*
 * Splits a line into words in one pass, and puts a value into words already split, so blanks or
 * quotes in that value never break it apart.
 */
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

std::vector<std::string> withPlaceholder(std::vector<std::string> words, const std::string& value) {
  static const std::string placeholder = "{}";
  bool found = false;
  for (std::string& word : words) {
    // The search goes on behind the inserted value, so a "{}" inside value itself is not replaced
    // again and the loop ends.
    for (size_t at = word.find(placeholder); at != std::string::npos;
         at = word.find(placeholder, at + value.size())) {
      word.replace(at, placeholder.size(), value);
      found = true;
    }
  }
  if (!found) words.push_back(value);
  return words;
}
