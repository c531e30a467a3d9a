// Directory listing by a wildcard pattern, one listing at a time.
#pragma once
#include <string>

// A listing holds regular files, directly or through a link, read-only ones too; hidden files
// (names beginning with ".") only when asked for.
enum class HiddenFiles { Skip, Include };

// A non-empty pattern starts a new listing and returns its first name; an empty pattern
// returns the next name. The empty name means the listing has no more.
std::string listFiles(const std::string& pattern, HiddenFiles hidden);

// "*" and "?" matching, without regard to letter case.
bool wildcardMatch(const std::string& pattern, const std::string& name);
