// Walking a tree of level directories through held directories, by the link rules of holding:
// a link to a directory is walked where it may be followed, and each directory once, so a link
// loop or two links to one set cost one walk.
#pragma once
#include <functional>
#include <string>

#include "platform/files/held_dir.h"

// visit gets each directory with its path from the top ("" for the top, else ending in "/");
// false from it ends the walk.
using TreeVisit = std::function<bool(const HeldDir& dir, const std::string& path)>;

// The top, then its subdirectories matching topPattern and everything below them, depth
// first, directories in listing order; false when visit ended it.
bool walkLevelTree(const HeldDir& top, const std::string& topPattern, const TreeVisit& visit);
