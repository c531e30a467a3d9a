// A 64-bit hash of a file's bytes, read in a buffer of fixed size: what tells one text of a map
// from another when its time alone has moved.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// Empty when the path is not a plain file (a link is followed) or cannot be read to its end.
std::optional<uint64_t> contentHashOf(const std::string& path);
