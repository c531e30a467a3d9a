// Line input on the work page: a prompt, then the typed line edited in place.
#pragma once
#include <string>

std::string inputLine(const std::string& prompt, bool addQuestion, bool addNewline);
