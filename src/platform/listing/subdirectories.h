// The directories inside a directory, for walking a tree of level sets.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/held_dir.h"

// The entries of the held directory whose names match pattern as listings match and that may
// be directories: directories, and links, which the caller holds by the link rules to find
// where they lead. Hidden ones are left out; listing order. Every entry is read; keepGoing is
// asked every few thousand of them, and false stops the reading with what it found so far.
std::vector<std::string> subdirectoriesIn(const HeldDir& dir, const std::string& pattern,
                                          const std::function<bool(size_t read)>& keepGoing);
