// F7: the selected level played in the game, compiled first when it needs to be.
#pragma once
#include <string>

#include "platform/screen/text_screen.h"

struct App;

// What F7 came to, for the bottom row: played, or why not.
struct PlayOutcome {
  std::string line;  // empty: F7 told nothing since the last key
  Color color = colorGreen;
};

// In the start directory: the game's command, one line; "{}" stands for the compiled level.
inline constexpr const char* playFileName = "play.ini";

// The path from the working directory made absolute, its "./" parts left out.
std::string absolutePathOf(const std::string& given);
// What "{}" stands for: the absolute path of the map's compiled level.
std::string absoluteCompiledPath(const std::string& mapPath);
// Asks for the command when play.ini has none, compiles as Enter does when the level is not up
// to date, then starts the game and leaves it running; row 37 tells what came of it. True when
// the close button was pressed meanwhile.
bool playSelected(App& app);
