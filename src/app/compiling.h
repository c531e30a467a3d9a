#pragma once
#include <string>

#include "browser/level_scan.h"

void runCompiler(const std::string& mapPath);
void compileSelected();
// The batch's work on one drawn row of its compiling pass; true when it compiled the map.
bool batchStep(const std::string& mapPath, const LevelRow& row);
