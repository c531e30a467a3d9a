// Reading, writing and syncing a file through its open descriptor: every interruption retried,
// every partial write taken up where it stopped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/file_status.h"

// Stands for the working directory where the descriptor of a directory is asked for.
extern const int workingDirFd;

// A descriptor open for reading on name in the directory open as dirFd, or -1; opened without
// blocking, as a FIFO or device could hang us. followLast false: a link at the name's last
// component is not followed, nothing is open.
int openForReadingAt(int dirFd, const std::string& name, bool followLast);
// True when fd is open on a regular file, which then blocks as usual; otherwise fd is closed.
bool keepIfRegular(int fd);
// Closes fd; false when that reported a lost write (an interruption is not one).
bool closeDescriptor(int fd);

// The next bytes into data: their count, 0 at the end, -1 on an error.
int64_t readSomeBytes(int fd, char* data, size_t size);
// The same from offset on, the descriptor's own offset left alone.
int64_t readBytesAt(int fd, char* data, size_t size, uint64_t offset);
// Writes all bytes; false once any byte is lost.
bool writeAllBytes(int fd, const char* data, size_t size);
// Writes the pieces in order straight from where they are; false once any byte is lost.
bool writeAllGathered(int fd, const std::vector<std::string_view>& pieces);

// Forces what was written to disk.
bool syncToDisk(int fd);
// Lets the disk start on what has been written so far, without waiting for it.
void beginWriteback(int fd);
// Cuts the file to no bytes at all.
bool cutToEmpty(int fd);
// Gives the file the owner and permission bits of model; set after the last write, which would
// clear set-user-ID bits again, and before the sync that takes them to disk with the content. A
// failed change of owner only means the file stays ours, as any new file would; it then keeps no
// set-ID bits either.
bool takeOwnerAndMode(int fd, const FileStatus& model);
