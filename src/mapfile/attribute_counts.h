// Counting one attribute in several maps at once, one reader per core at most.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// countAttribute of every path, in the same order; up to readers maps are read side by side
// (0: one per core). Each result is what counting that map alone gives.
std::vector<uint32_t> countAttributeInMaps(const std::vector<std::string>& mapPaths,
                                           const std::string& attribute, unsigned readers = 0);
// The same for maps named in the directory open as dirFd.
std::vector<uint32_t> countAttributeInMapsAt(int dirFd, const std::vector<std::string>& mapPaths,
                                             const std::string& attribute, unsigned readers = 0);
// The same, read by helper threads while this one asks stopWanted about every 50 ms: once it
// says yes the readers give up between two reads, and every map not counted whole is nullopt.
std::vector<std::optional<uint32_t>> countAttributeInMapsUnlessStopped(
    int dirFd, const std::vector<std::string>& mapPaths, const std::string& attribute,
    const std::function<bool()>& stopWanted, unsigned readers = 0);
