// What a listing of a directory by a wildcard pattern admits, and the order it hands names out.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/files/held_dir.h"

// A listing holds regular files, directly or through a link, read-only ones too; hidden files
// (names beginning with ".") only when asked for.
enum class HiddenFiles { Skip, Include };

// Whether a listing of the held directory would hold the name.
bool admittedIn(const HeldDir& dir, const std::string& name, HiddenFiles hidden);
// The names matching namePattern that a listing of the held directory admits, in the
// directory's own order and without holding them, while take wants more.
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
