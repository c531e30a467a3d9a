// One inotify queue over many directories held open, for counts kept of whole trees: any entry
// made, removed, renamed, written or touched in a watched directory is news to whoever watched it.
#pragma once
#include <vector>

#include "platform/files/held_dir.h"

struct TreeWatch {
  int fd = -1;  // -1: not started, or it could not be
  TreeWatch() = default;
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;
  ~TreeWatch();
};

// False where no queue can be had.
bool startTreeWatch(TreeWatch& watch);
void stopTreeWatch(TreeWatch& watch);
// The watch number of dir, the same for the same directory however reached; -1 when none can be
// set, or when its file system may change without telling (a share).
int watchHeldDir(TreeWatch& watch, const HeldDir& dir);
// The watch numbers that saw a change since the last read, without blocking; false when the
// queue lost events, so that anything may have changed.
bool readTreeChanges(TreeWatch& watch, std::vector<int>& changed);
