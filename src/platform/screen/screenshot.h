#pragma once
#include <string>

// Writes the work page as an uncompressed 24-bit 800 x 600 BMP; failures stop quietly.
void saveScreenshot(const std::string& path);
