// Walking a tree of level directories through held directories, by the link rules of holding:
// a link to a directory is walked where it may be followed, and each directory once, so a link
// loop or two links to one set cost one walk.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/files/held_dir.h"

// visit gets each directory with its path from the top ("" for the top, else ending in "/");
// false from it ends the walk.
using TreeVisit = std::function<bool(const HeldDir& dir, const std::string& path)>;

// How many directories below the top a walk goes.
inline constexpr int treeDepthWalked = 64;

// A directory a walk left out: it could not be read, or it lies deeper than a walk goes.
struct UnwalkedDir {
  std::string path;  // from the top, ending in "/"
  int error = 0;     // why it could not be read (an errno); 0: too deep
};

// The top, then its subdirectories matching topPattern and everything below them, depth
// first, directories in listing order; false when visit ended it. unwalked, when given, gets
// the directories left out, in walking order (a link not followed is none of them).
bool walkLevelTree(const HeldDir& top, const std::string& topPattern, const TreeVisit& visit,
                   std::vector<UnwalkedDir>* unwalked = nullptr);
