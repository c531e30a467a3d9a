// The order in which a compile runner starts a plan's maps.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/compile/compile_plan.h"
#include "app/compile/compile_times.h"

// Longest first: by the time a map's compile took last, or, never timed, by its size in bytes
// at the rate the timed ones ran (by size alone when none was timed); ties in list order.
std::vector<size_t> longestFirst(const std::vector<std::optional<uint32_t>>& knownMs,
                                 const std::vector<int64_t>& bytes);
// The maps' places in the order their compiles start: list order one at a time; with more at
// once, the longest first, so the batch does not end on one long compile while the rest wait.
// workDir is the working directory's absolute path, for the maps' keys in times.
std::vector<size_t> startOrder(const std::vector<const PlannedCompile*>& maps, unsigned jobs,
                               const CompileTimes& times, const std::string& workDir);
