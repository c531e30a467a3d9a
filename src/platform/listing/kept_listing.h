// The names of one directory that a pattern and a listing admit, in listing order,
// kept between passes while the directory's watch proves it unchanged: read whole at first,
// on a change of directory, pattern or hidden files, when the watch cannot be set or loses events,
// and every time while a listed name is a link (its target may change where no watch sees it).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/held_dir.h"
#include "platform/listing/dir_watch.h"
#include "platform/listing/file_listing.h"

struct KeptListing {
  std::string directory;    // as given; "" is the working directory
  std::string namePattern;  // wildcards of the names kept
  HiddenFiles hidden = HiddenFiles::Skip;
  std::string names;            // every name read or added, each followed by a NUL
  std::vector<uint32_t> order;  // where each listed name starts in names, in listing order
  size_t keyOffset = 0;         // bytes every name shares (letter case aside): sorting skips them
  std::string keyPrefix;        // those bytes, folded
  size_t unusedBytes = 0;       // of names, left behind by names removed since the whole read
  bool current = false;         // false: the next refresh reads the directory whole
  bool followsLinks = false;
  dev_t device = 0;  // of the directory read: another one at the path is read whole
  ino_t inode = 0;
  // Moves at every refresh that cannot prove no entry changed: a whole read, any event, a share,
  // a listed link. While it stays, whatever was read of the entries since still holds.
  uint64_t generation = 0;
  DirWatch watch;
};

// Brings the listing up to date with the directory, reading as little as it can prove enough.
void refreshListing(KeptListing& listing, const std::string& directory,
                    const std::string& namePattern, HiddenFiles hidden);
// The same, read through dir, the directory held open at that path.
void refreshListing(KeptListing& listing, const HeldDir& dir, const std::string& directory,
                    const std::string& namePattern, HiddenFiles hidden);
void dropListing(KeptListing& listing);  // forgets the names and ends the watch

inline size_t listedCountOf(const KeptListing& listing) {
  return listing.order.size();
}
std::string_view listedNameAt(const KeptListing& listing, size_t position);
// Positions [first, last) of the names that begin with prefix, letter case aside.
std::pair<size_t, size_t> namesBeginningWith(const KeptListing& listing, std::string_view prefix);
