/*
 * Copies the decimal digits from left to right, putting commas between groups.
 */
#include "text/grouped_number.h"

std::string groupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // For 6592, three digits remain at i = 1, so the comma precedes the 5.
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}
