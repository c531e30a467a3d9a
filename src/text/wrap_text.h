// Widens a text with spaces so that no word straddles the end of a screen row.
#pragma once
#include <cstdint>
#include <string>

double floorMod(double a, double b);  // a - b * floor(a / b); 1e300 when b is 0
std::string wrapText(const std::string& text, uint16_t width);
