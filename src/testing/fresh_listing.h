// The listing the kept ones are held to: a directory read afresh by path, every time.
#pragma once
#include <string>
#include <vector>

#include "platform/listing/file_listing.h"

// The names matching pattern (its part up to the last "/" or "\" is the directory, none: the
// working directory) that a listing admits, in the order listings hand them out.
std::vector<std::string> freshListing(const std::string& pattern, HiddenFiles hidden);
