// The old goal radius line of a map: found, and replaced by the new one.
#pragma once
#include <string>

bool hasOldGoalRadius(const std::string& mapPath);
// Rewrites a map that has an old line with every one replaced, keeping the old map at
// mapPath + ".bak"; a map without one is left alone.
void rewriteGoalRadii(const std::string& mapPath);
