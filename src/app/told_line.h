// What a command came to, for the bottom row of the screen it was given on.
#pragma once
#include <string>

#include "platform/screen/text_screen.h"

struct ToldLine {
  std::string line;
  Color color = colorGreen;
};
