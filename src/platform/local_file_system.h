// Whether a file system tells of every change to a directory through inotify: a local disk
// does; a share (FUSE, NFS, SMB, 9p, ...) sees only the changes made on this machine through it.
#pragma once

// True for the file systems known to be local; anything else, or a path that cannot be asked
// about, is taken as a share.
bool reportsEveryChange(const char* path);
