// Replacing a file so that its name always holds either the whole old or the whole new content:
// the new content is written to a file of its own in the same directory, unnamed (O_TMPFILE)
// until it is put in place, or, where the file system has no unnamed files, under a hidden
// ".<name>.XXXXXX.tmp" that a later replacement of the same name clears away. Nothing is
// reopened by name and no link is followed or written through.
#pragma once
#include <string>
#include <vector>

#include "mapfile/text_file.h"
#include "platform/files/file_status.h"
#include "platform/files/held_dir.h"

struct Replacement {
  const HeldDir* dir = nullptr;
  std::string name;      // the name it replaces, in dir
  std::string tempName;  // its own name in dir while it has one
  TextFile out;
};

// True when the hidden temp name for name fits in a directory entry.
bool tempNameFits(const std::string& name);
// Removes what killed replacements of name left in dir (entries of its temp name pattern).
void removeLeftovers(const HeldDir& dir, const std::string& name);
// A new file for replacing name in dir, open for output, created with mode (less the umask);
// false when none could be made.
bool startReplacement(Replacement& replacement, const HeldDir& dir, const std::string& name,
                      unsigned mode = 0600);
// A small settings file of these lines, each with its line end, replaced whole at name in dir
// (a link there is replaced, never written through); false when the old one stays.
bool replaceWithLines(const HeldDir& dir, const std::string& name,
                      const std::vector<std::string>& lines, unsigned mode);
// Lets the disk start on what has been written so far, without waiting for it.
void startWriteback(TextFile& file);
// Flushes it, gives it the owner and permission bits of model (when there is one) and forces it
// to disk.
bool finishContent(Replacement& replacement, const FileStatus* model);
// Puts it at its name (a link there is replaced, never followed) and syncs the directory.
// Whatever the outcome, nothing of it is left under another name.
bool putInPlace(Replacement& replacement);
void abandon(Replacement& replacement);
// dirFd/name becomes a name of the file open as fd: a hard link, never replacing anything.
bool linkOpenFile(int fd, const HeldDir& dir, const std::string& name);
// Makes backupName in dir hold the content of the open regular file fd: a hard link, or where
// one is already there or links are refused, a synced copy put in its place.
bool backUpOpenFile(int fd, const FileStatus& info, const HeldDir& dir,
                    const std::string& backupName);

// name in dir replaced whole by a synced copy of the open regular file fd, with its owner and
// permission bits; false when the old one stays.
bool replaceWithCopy(int fd, const FileStatus& info, const HeldDir& dir, const std::string& name);
