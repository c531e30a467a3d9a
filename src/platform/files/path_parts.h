// A path split at its last "/": the directory part and the name after it.
#pragma once
#include <string>

std::string directoryOf(const std::string& path);  // "." for a bare name, else up to the last "/"
std::string lastName(const std::string& path);     // after the last "/"
