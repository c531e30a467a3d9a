#pragma once
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

// Lines of the map that begin with the attribute in double quotes; 0 for a missing map.
uint32_t countAttribute(const std::string& mapPath, const std::string& attribute);
// The same for a map named in the directory open as dirFd.
uint32_t countAttributeAt(int dirFd, const std::string& mapName, const std::string& attribute);
// The same, given up between two reads once stop is set: nullopt then.
std::optional<uint32_t> countAttributeUnlessStopped(int dirFd, const std::string& mapName,
                                                    const std::string& attribute,
                                                    const std::atomic<bool>& stop);
