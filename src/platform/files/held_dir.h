// A directory held open by its descriptor, so that every name used in it stays in that one
// directory whatever its path comes to lead to meanwhile, and paths walked name by name to get
// one: a link on the way is followed only when this user made it or its owner owns what it
// leads to (another user's link to someone else's files is not followed).
#pragma once
#include <sys/types.h>

#include <ctime>

#include <string>

#include "platform/files/file_status.h"

struct HeldDir {
  int fd = -1;  // -1: none is held; every name in it is then missing
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec changed = {};  // its status change time when held (mode, owner, entries)

  HeldDir() = default;
  explicit HeldDir(int openFd);  // takes over a descriptor open on a directory
  HeldDir(HeldDir&& other) noexcept;
  HeldDir& operator=(HeldDir&& other) noexcept;
  HeldDir(const HeldDir&) = delete;
  HeldDir& operator=(const HeldDir&) = delete;
  ~HeldDir();
};

// The directory at path ("" is the working directory).
HeldDir holdDirectory(const std::string& path);
// The directory at path taken from base (an absolute path from the root).
HeldDir holdDirectoryAt(const HeldDir& base, const std::string& path);
// Holds the directory at path in held, as holdDirectory would; a directory already held that
// the path still leads to, its status unchanged, stays held, for one look at the path where
// holding anew costs three calls. The same inode is the same directory, whatever way the path
// now takes to it; a new mode or owner is judged anew.
void keepHolding(HeldDir& held, const std::string& path);
// A second descriptor on the same directory.
HeldDir sameDirAgain(const HeldDir& dir);
bool sameDirectory(const HeldDir& a, const HeldDir& b);

// Where a name in a directory leads when its links are followed by the rule above: the
// directory of the file at the end and its name there; linked tells whether any link was on
// the way, trusted whether every one of them may be followed.
struct FileAtEnd {
  HeldDir dir;
  std::string name;
  bool linked = false;
  bool trusted = true;
};
// False when the name leads nowhere (missing, a loop, a path through a refused link).
bool followName(const HeldDir& dir, const std::string& name, FileAtEnd& end);

// Removes the name from dir (a link goes, never what it leads to); true when it went.
bool removeName(const HeldDir& dir, const std::string& name);
// The status of name in dir, a final link not followed (follow: followed as the kernel
// would); false when there is none.
bool statAt(const HeldDir& dir, const std::string& name, FileStatus& info, bool follow);
