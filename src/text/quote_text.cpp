/*
 * Puts a text between double quotes, reserving both extra bytes up front.
 */
#include "text/quote_text.h"

std::string quoteText(const std::string& text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '"';
  quoted += text;
  quoted += '"';
  return quoted;
}
