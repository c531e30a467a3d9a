// What a file's status says, in a form of this program's own: the kinds it tells apart, its
// identity, size, owner, permission bits and times.
#pragma once
#include <cstdint>
#include <ctime>
#include <string>

enum class FileKind { Regular, Directory, Link, Other };

struct FileStatus {
  FileKind kind = FileKind::Other;
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t permissions = 0;  // the mode's bits below its file type, set-ID and sticky bits too
  struct timespec modified = {};
  struct timespec changed = {};  // moves with every write and cannot be set back
};

// The status of the file open as fd; false when it cannot be read.
bool statusOfOpenFile(int fd, FileStatus& status);
// The status of name in the directory open as dirFd, a final link not followed (follow:
// followed as the kernel would); false when there is none.
bool statusAt(int dirFd, const std::string& name, FileStatus& status, bool follow);
