// Directory listing by a wildcard pattern, one listing at a time.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/held_dir.h"

// A listing holds regular files, directly or through a link, read-only ones too; hidden files
// (names beginning with ".") only when asked for.
enum class HiddenFiles { Skip, Include };

// A non-empty pattern starts a new listing and returns its first name; an empty pattern
// returns the next name. The empty name means the listing has no more.
std::string listFiles(const std::string& pattern, HiddenFiles hidden);

// Every name that listFiles would give for pattern, in the directory's own order and without
// holding them: for a pass over a directory too large to keep.
void forEachListedName(const std::string& pattern, HiddenFiles hidden,
                       const std::function<void(std::string_view)>& take);

// Whether a listing of the held directory would hold the name.
bool admittedIn(const HeldDir& dir, const std::string& name, HiddenFiles hidden);
// The same for the names matching namePattern in a directory held open, while take wants more.
void forEachNameIn(const HeldDir& dir, const std::string& namePattern, HiddenFiles hidden,
                   const std::function<bool(std::string_view)>& take);

// "*" and "?" matching, without regard to letter case.
bool wildcardMatch(std::string_view pattern, std::string_view name);

// The order listings hand names out in: letter case aside, then bytewise.
bool listedBefore(std::string_view a, std::string_view b);
// Whether a listing holds the entry of the directory dirFd, given its type as readdir reports
// it (DT_UNKNOWN: looked up); isLink, when given, tells whether the entry is a symbolic link.
bool entryAdmitted(int dirFd, const char* name, unsigned char type, HiddenFiles hidden,
                   bool* isLink);
