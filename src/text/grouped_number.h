// Whole numbers as the page prints counts: digits in groups of three, with commas between.
#pragma once
#include <cstdint>
#include <string>

std::string groupedNumber(uint64_t value);  // 6592 -> "6,592"
