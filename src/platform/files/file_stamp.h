// Enough of a file's identity to tell whether it was written meanwhile, and a way to set its
// modification time that never goes through a link.
#pragma once
#include <sys/types.h>

#include <ctime>
#include <string>

#include "platform/files/held_dir.h"

struct FileStamp {
  bool regular = false;  // a plain file, not followed through a link
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};
  struct timespec changed = {};  // moves with every write and cannot be set back
};

FileStamp fileStampOf(const std::string& path);
FileStamp fileStampAt(const HeldDir& dir, const std::string& name);
// The same of the file the path leads to, through links: what a program that opens it reads.
FileStamp targetStampOf(const std::string& path);
FileStamp targetStampAt(const HeldDir& dir, const std::string& name);
// True when the file's content may have changed: another file, size or modification time (to
// the nanosecond); a change of mode or owner alone is none.
bool modifiedSince(const FileStamp& before, const FileStamp& now);
// True when the file is a plain file now and was not one, or not this one, before.
bool writtenSince(const FileStamp& before, const FileStamp& now);
// Sets the modification time of the plain file at path (a link is left alone); true on success.
bool setModifiedSeconds(const std::string& path, time_t seconds);
bool setModifiedSecondsAt(const HeldDir& dir, const std::string& name, time_t seconds);
