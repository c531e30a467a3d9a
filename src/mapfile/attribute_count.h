// Counting an attribute in maps, read side by side, one reader per core at most.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// For each map named in the directory open as dirFd (AT_FDCWD: the working directory), in the
// same order, the lines that begin with the attribute in double quotes; 0 for a missing map.
// Up to readers maps are read side by side (0: one per core) by helper threads while this one
// asks stopWanted about every 50 ms: once it says yes the readers give up between two reads,
// and every map not counted whole is nullopt.
std::vector<std::optional<uint32_t>> countAttributeInMaps(int dirFd,
                                                          const std::vector<std::string>& mapPaths,
                                                          const std::string& attribute,
                                                          const std::function<bool()>& stopWanted,
                                                          unsigned readers = 0);
