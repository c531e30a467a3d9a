// Whether a file system has room left: a write that used its last free block may have been cut
// short by the full disk, however well the program that made it says it went.
#pragma once
#include <string>

#include "platform/files/held_dir.h"

// True when the file system holding name in dir (through a link) has no block left that this
// user may write; false when it has, or when it cannot tell (one that counts no blocks at all).
bool noBlockLeftFor(const HeldDir& dir, const std::string& name);
