// Whether a path may come to lead elsewhere at the hands of another user: an entry on its way
// that someone else may rename, replace or swap for a link.
#pragma once
#include <string>

// True when some name that a lookup of dirPath passes through (from the working directory, or
// from the root when it is absolute, links followed as the kernel would) sits in a directory
// another user may change that name in; also when the path cannot be looked at. The entries of
// the last directory itself are not judged: a name in it is found in the same directory either
// way.
bool othersCanRedirect(const std::string& dirPath);
