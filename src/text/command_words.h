// A program and its arguments typed as one line, the way a user writes them in a settings file.
#pragma once
#include <string>
#include <vector>

// The words of line: split at blanks and tabs; a double quote starts or ends a group in which
// blanks belong to the word, and is itself dropped ("" is an empty word). Nothing is escaped;
// a group left open runs to the end of the line.
std::vector<std::string> commandWords(const std::string& line);
// The words with every "{}" in them replaced by value; value becomes the last word when no word
// held "{}".
std::vector<std::string> withPlaceholder(std::vector<std::string> words, const std::string& value);
