#include "browser/tree_maps.h"

#include <algorithm>

#include "platform/listing/file_listing.h"
#include "platform/listing/subdirectories.h"

static constexpr int deepest = 64;  // below that a tree is not walked further, as in a walk

TreeMaps startTreeMaps(std::shared_ptr<const HeldDir> top, const std::string& namePart,
                       MapSelection topMaps) {
  TreeMaps tree;
  tree.namePart = namePart;
  tree.topMaps = std::move(topMaps);
  if (top->fd < 0) return tree;  // nothing to walk
  tree.seen.insert({uint64_t(top->device), uint64_t(top->inode)});
  tree.walk.push_back({std::move(top), "", 0});
  return tree;
}

// The names of dir's maps, in listing order.
static std::vector<std::string> mapsIn(const HeldDir& dir) {
  std::vector<std::string> names;
  forEachNameIn(dir, "*.map", HiddenFiles::Skip, [&](std::string_view name) {
    names.emplace_back(name);
    return true;
  });
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return listedBefore(a, b); });
  return names;
}

static void readSubdirs(TreeMaps& tree, WalkedDir& at) {
  at.subdirsRead = true;
  if (at.depth >= deepest) return;
  const std::string pattern = at.depth == 0 ? tree.namePart + "*" : "*";
  const auto keepGoing = [&](size_t) { return !tree.keepGoing || tree.keepGoing(); };
  at.subdirs = subdirectoriesIn(*at.dir, pattern, keepGoing);
}

// Into the innermost directory's next subdirectory, or out of it once it has none left; false
// when the walk is over.
static bool walkOn(TreeMaps& tree) {
  WalkedDir& at = tree.walk.back();
  if (!at.subdirsRead) readSubdirs(tree, at);
  if (at.nextSub == at.subdirs.size()) {
    tree.walk.pop_back();
    return !tree.walk.empty();
  }
  const std::string& name = at.subdirs[at.nextSub++];
  HeldDir sub = holdDirectoryAt(*at.dir, name);  // a link is followed only where it may be
  if (sub.fd < 0 || !tree.seen.insert({uint64_t(sub.device), uint64_t(sub.inode)}).second) {
    return true;
  }
  auto held = std::make_shared<const HeldDir>(std::move(sub));
  tree.dirMaps = mapsIn(*held);
  tree.nextMap = 0;
  WalkedDir inner{std::move(held), at.path + name + "/", at.depth + 1};
  tree.walk.push_back(std::move(inner));
  return true;
}

bool nextTreeMap(TreeMaps& tree, TreeMap& map) {
  if (tree.walk.empty()) return false;
  if (tree.nextTop < tree.topMaps.count) {
    map = {&tree.walk.front(), selectedMap(tree.topMaps, tree.nextTop++)};
    return true;
  }
  while (tree.nextMap == tree.dirMaps.size()) {
    if (tree.keepGoing && !tree.keepGoing()) return false;
    if (!walkOn(tree)) return false;
  }
  map = {&tree.walk.back(), tree.dirMaps[tree.nextMap++]};
  return true;
}
