/*
 * Walks a directory tree depth first, handing each held directory to the visitor before going into
 * its subdirectories. One TreeWalk is shared by the whole recursion, so what was met on one branch
 * is known on the next. A false from the visitor is passed up through every level and ends the
 * walk.
 */
#include "browser/level_tree.h"

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/files/unreadable_dir.h"
#include "platform/listing/subdirectories.h"

using Seen = std::set<std::pair<uint64_t, uint64_t>>;

// One walk: what it has been through, what it visits, and what it left out.
struct TreeWalk {
  Seen seen;
  const TreeVisit& visit;
  std::vector<UnwalkedDir>* unwalked;
};

static void leftOut(TreeWalk& walk, const std::string& path, int error) {
  if (walk.unwalked != nullptr) walk.unwalked->push_back({path, error});
}

static bool walkFrom(TreeWalk& walk, const HeldDir& dir, const std::string& path,
                     const std::string& pattern, int depth) {
  if (!walk.visit(dir, path)) return false;
  for (const std::string& name : subdirectoriesIn(dir, pattern, nullptr)) {
    HeldDir sub = holdDirectoryAt(dir, name);  // a link is followed only where it may be
    if (sub.fd < 0) {
      if (walk.unwalked != nullptr) {
        if (const int why = whyNotReadable(dir, name)) leftOut(walk, path + name + "/", why);
      }
      continue;
    }
    if (!walk.seen.insert({uint64_t(sub.device), uint64_t(sub.inode)}).second) continue;
    // The top has depth 0, so a directory 64 below it is still visited and its subdirectories are
    // left out.
    if (depth >= treeDepthWalked) {
      leftOut(walk, path + name + "/", 0);
    } else if (!walkFrom(walk, sub, path + name + "/", "*", depth + 1)) {
      return false;
    }
  }
  return true;
}

bool walkLevelTree(const HeldDir& top, const std::string& topPattern, const TreeVisit& visit,
                   std::vector<UnwalkedDir>* unwalked) {
  if (top.fd < 0) return true;
  // The top counts as met from the start, so a link that leads back to it is not walked again.
  TreeWalk walk{{{uint64_t(top.device), uint64_t(top.inode)}}, visit, unwalked};
  return walkFrom(walk, top, "", topPattern, 0);
}
