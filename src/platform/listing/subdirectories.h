// The directories inside a directory, for walking a tree of level sets.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The subdirectories of dir ("" is the working directory) whose names match pattern as listings
// match, in listing order; hidden ones and links are left out, so a walk never loops. At most
// entriesRead entries of dir are read: a huge directory costs a bounded pass. readError, when
// given, gets why dir could not be read (an errno), or 0.
std::vector<std::string> subdirectoriesOf(const std::string& dir, const std::string& pattern,
                                          size_t entriesRead, int* readError = nullptr);
