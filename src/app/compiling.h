#pragma once
#include <string>

void runCompiler(const std::string& mapPath);
void compileSelected();
void batchStep(const std::string& mapPath, double mapDate, double compiledDate);
