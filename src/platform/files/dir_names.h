// Making, linking, moving and removing names in a directory open as a descriptor, without
// following a link at any name used: what putting a file in place whole is made of.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The longest name a directory entry holds.
extern const size_t longestNameInDir;

// Every name in the directory, "." and ".." among them; empty when it cannot be listed.
std::vector<std::string> namesInDir(int dirFd);
// A descriptor open for writing on a new file of that name, created with mode (less the
// umask), never through a link; -1 when none was made, nameTaken telling whether the name
// was already there.
int createNewFileAt(int dirFd, const std::string& name, unsigned mode, bool& nameTaken);
// A descriptor open for writing on a new file without a name in the directory, or -1;
// unsupported tells the file system has no such files (another way must be taken).
int createUnnamedFileIn(int dirFd, unsigned mode, bool& unsupported);
// For tests: createUnnamedFileIn answers unsupported, as on file systems without O_TMPFILE,
// so the named form those get is taken.
void useNamedTempFiles(bool named);
// The file open as fd gets name in the directory as one more name: a hard link, never
// replacing anything; nameTaken tells whether the name was already there.
bool linkOpenFileAt(int fd, int dirFd, const std::string& name, bool& nameTaken);
// Moves from to to in the same directory, replacing what is at to (a link there is replaced,
// never followed).
bool renameInDir(int dirFd, const std::string& from, const std::string& to);
// Removes the name (a link goes, never what it leads to); true when it went.
bool removeNameIn(int dirFd, const std::string& name);
// Forces the directory's entries to disk.
void syncDirectory(int dirFd);
