// Listing the maps under the filter and deciding, row by row, what the browser draws.
#pragma once
#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/text_screen.h"

enum class LevelStatus { UpToDate, Outdated, NeverCompiled, Updating, Compiling };

struct LevelStatusInfo {
  const char* text;
  Color color;
  const char* selectionMessage;
  bool mayCompile;
};

const LevelStatusInfo& statusInfo(LevelStatus status);

struct LevelRow {
  uint32_t index = 0;
  std::string mapFileName;
  std::string baseName;
  std::string compiledName;
  std::string cacheName;
  double mapDate = 0;
  double compiledDate = 0;
  uint32_t attributeCount = 0;
  bool compiledExists = false;
  LevelStatus status = LevelStatus::NeverCompiled;
};

// The names every listed map gets: baseName, compiledName and, with an attribute, cacheName.
LevelRow namedLevelRow(const std::string& mapFileName);
std::string filterDirOf(const std::string& filter);
bool rowInWindow(uint32_t index, uint32_t selectedIndex, uint32_t previousCount);
// The first of the at most 25 rows that fit the list area: the lowest row the window admits, so
// a pass whose count changed still keeps to the screen; but when the listing reaches a selected
// row beyond those 25, the span ends on it.
uint32_t drawnSpanStart(uint32_t selectedIndex, uint32_t previousCount, uint32_t listedCount);
// rowInWindow, limited to the 25 rows from spanStart on.
bool rowDrawn(uint32_t index, uint32_t selectedIndex, uint32_t previousCount, uint32_t spanStart);
LevelStatus levelStatusOf(bool compiledExists, double mapDate, double compiledDate,
                          const Key& lastKey);
void scanLevels();
