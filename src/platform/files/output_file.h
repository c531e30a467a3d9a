// Opening a file to write it from its first byte without writing through a link or into a file
// that has other names: a new file is created exclusively, one that is there is checked on its
// open descriptor before anything of it is cut.
#pragma once
#include <string>

// What a link standing at the name gets: left alone (nothing is written), or replaced by the
// new file itself. Its target is never touched.
enum class LinkAtName { Refuse, Replace };

// A descriptor open for writing (blocking) on an empty regular file with no other name, or -1
// with nothing changed: a link refused, a FIFO, device or directory, a file that may not be
// written, a name that cannot be made.
int openEmptyOutput(const std::string& path, LinkAtName link);
// The same for a name in the directory open as dirFd.
int openEmptyOutputAt(int dirFd, const std::string& path, LinkAtName link);
