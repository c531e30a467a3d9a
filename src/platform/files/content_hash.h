// A 64-bit hash of a file's bytes, read in a buffer of fixed size: what tells one text of a map
// from another when its time alone has moved.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Empty when the path is not a plain file (a link is followed) or cannot be read to its end, and
// when stopWanted (asked about once a megabyte, never before the first) said yes. Only the data is
// read: a hole counts by its place and length, so the same bytes with other holes may hash apart
// (one compile more, never one less).
std::optional<uint64_t> contentHashOf(const std::string& path,
                                      const std::function<bool()>& stopWanted = {});
