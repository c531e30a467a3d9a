// Attribute counts kept in a hidden file beside each map, counted again when the map is newer.
#pragma once
#include <cstdint>
#include <string>

// The count of attribute in filterDir + mapFileName, from filterDir + cacheName when fresh.
uint32_t cachedAttributeCount(const std::string& filterDir, const std::string& mapFileName,
                              const std::string& cacheName, double mapDate,
                              const std::string& attribute);
