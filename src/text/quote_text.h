#pragma once
#include <string>

// The text with one double quote before it and one after it; nothing inside is escaped.
std::string quoteText(const std::string& text);
