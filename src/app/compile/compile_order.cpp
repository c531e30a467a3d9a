/*
 * Decides in which order a plan's maps are compiled. startOrder returns list order when nothing
 * runs side by side; otherwise it gathers each map's last known time and present size, and
 * longestFirst turns these into expected times and sorts by them. The results are positions in the
 * input list, so the maps themselves are never moved.
 */
#include "app/compile/compile_order.h"

#include <algorithm>
#include <numeric>

#include "platform/files/file_status.h"
#include "platform/files/held_dir.h"

// What a never-timed map of these bytes is expected to take, in the known maps' milliseconds.
static double perByte(const std::vector<std::optional<uint32_t>>& knownMs,
                      const std::vector<int64_t>& bytes) {
  double ms = 0, size = 0;
  bool anyKnown = false;
  for (size_t i = 0; i < knownMs.size(); ++i) {
    if (!knownMs[i]) continue;
    anyKnown = true;
    ms += *knownMs[i];
    size += double(std::max<int64_t>(bytes[i], 0));
  }
  // With a rate of 1 the expected value is the byte count itself, enough to sort by size.
  if (!anyKnown) return 1;
  // Timed maps of 0 bytes in all would divide by zero; a rate of 0 sorts the never-timed maps
  // behind any that took time.
  return size > 0 ? ms / size : 0;
}

std::vector<size_t> longestFirst(const std::vector<std::optional<uint32_t>>& knownMs,
                                 const std::vector<int64_t>& bytes) {
  const double rate = perByte(knownMs, bytes);
  std::vector<double> expected(knownMs.size());
  for (size_t i = 0; i < knownMs.size(); ++i) {
    expected[i] = knownMs[i] ? double(*knownMs[i]) : rate * double(std::max<int64_t>(bytes[i], 0));
  }
  std::vector<size_t> order(knownMs.size());
  std::iota(order.begin(), order.end(), size_t(0));
  // Stable, so that equal expected times keep the list order laid down by iota.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return expected[a] > expected[b]; });
  return order;
}

// The map's size as its directory holds it now; 0 when it cannot be told.
static int64_t mapBytes(const PlannedCompile& map, const HeldDir& workDir) {
  FileStatus info;
  const bool found =
      map.dir ? statAt(*map.dir, map.name, info, true) : statAt(workDir, map.mapPath, info, true);
  return found ? info.size : 0;
}

std::vector<size_t> startOrder(const std::vector<const PlannedCompile*>& maps, unsigned jobs,
                               const CompileTimes& times, const std::string& workDir) {
  if (jobs <= 1 || maps.size() <= 1) {
    std::vector<size_t> order(maps.size());
    std::iota(order.begin(), order.end(), size_t(0));
    return order;
  }
  const HeldDir here = holdDirectory("");
  std::vector<std::optional<uint32_t>> knownMs(maps.size());
  std::vector<int64_t> bytes(maps.size());
  for (size_t i = 0; i < maps.size(); ++i) {
    if (!times.ms.empty()) {
      const auto known = times.ms.find(compileTimeKey(maps[i]->mapPath, workDir));
      if (known != times.ms.end()) knownMs[i] = known->second;
    }
    // Read for timed maps too, since perByte divides their times by these sizes.
    bytes[i] = mapBytes(*maps[i], here);
  }
  return longestFirst(knownMs, bytes);
}
