// Directory listing by a wildcard pattern and an attribute mask, one listing at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

constexpr uint32_t attrReadOnly = 1;
constexpr uint32_t attrHidden = 2;
constexpr uint32_t attrSystem = 4;
constexpr uint32_t attrDirectory = 16;
constexpr uint32_t attrArchive = 32;

// A non-empty pattern starts a new listing and returns its first name; an empty pattern
// returns the next name. The empty name means the listing has no more.
std::string listFiles(const std::string& pattern, uint32_t mask);

// "*" and "?" matching, without regard to letter case.
bool wildcardMatch(const std::string& pattern, const std::string& name);

// The order listings hand names out in: letter case aside, then bytewise.
bool listedBefore(std::string_view a, std::string_view b);
// Whether the mask admits the entry of the directory dirFd (AT_FDCWD: the working one), given
// its type as readdir reports it (DT_UNKNOWN: looked up); isLink, when given, tells whether the
// entry is a symbolic link.
bool entryAdmitted(int dirFd, const char* name, unsigned char type, uint32_t mask, bool* isLink);
