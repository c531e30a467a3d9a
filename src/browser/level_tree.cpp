#include "browser/level_tree.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/listing/subdirectories.h"

static constexpr int deepest = 64;  // below that a tree is not walked further

using Seen = std::set<std::pair<uint64_t, uint64_t>>;

static bool walkFrom(const HeldDir& dir, const std::string& path, const std::string& pattern,
                     int depth, Seen& seen, const TreeVisit& visit) {
  if (!visit(dir, path)) return false;
  if (depth >= deepest) return true;
  for (const std::string& name : subdirectoriesIn(dir, pattern, nullptr)) {
    HeldDir sub = holdDirectoryAt(dir, name);  // a link is followed only where it may be
    if (sub.fd < 0 || !seen.insert({uint64_t(sub.device), uint64_t(sub.inode)}).second) continue;
    if (!walkFrom(sub, path + name + "/", "*", depth + 1, seen, visit)) return false;
  }
  return true;
}

bool walkLevelTree(const HeldDir& top, const std::string& topPattern, const TreeVisit& visit) {
  if (top.fd < 0) return true;
  Seen seen{{uint64_t(top.device), uint64_t(top.inode)}};
  return walkFrom(top, "", topPattern, 0, seen, visit);
}
