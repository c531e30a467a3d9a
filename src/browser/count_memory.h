// Counts of maps whose caches could not be written, kept in memory while each map stays the same,
// so such a map is counted once per attribute rather than on every pass.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "browser/browser_memory.h"
#include "platform/files/file_status.h"

// The most maps remembered; the one looked at longest ago gives way.
inline constexpr size_t rememberedCountLimit = 256;

// The count last remembered for this map (as its status shows it now) and attribute.
std::optional<uint32_t> rememberedMapCount(BrowserMemory& memory, const FileStatus& map,
                                           const std::string& attribute);
void rememberMapCount(BrowserMemory& memory, const FileStatus& map, const std::string& attribute,
                      uint32_t count);
void forgetMapCount(BrowserMemory& memory, const FileStatus& map, const std::string& attribute);
