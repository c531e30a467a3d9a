// The maps a filter lists, taken from a listing of the filter's directory that is kept between
// passes while its watch proves it unchanged, in the order listings hand names out (listedBefore).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/held_dir.h"

struct KeptListing;

struct MapSelection {
  const KeptListing* listing = nullptr;
  size_t first = 0;  // the run of listing positions that match, when picked is not used
  size_t count = 0;
  bool usePicked = false;  // wildcards in the filter: the matching positions one by one
  std::vector<uint32_t> picked;
};

// The maps matching filter + "*.map" now; the directory is read only as far as it changed.
MapSelection mapsMatching(KeptListing& listing, const std::string& filter,
                          const std::string& filterDir);
// The same, the directory read through dir, held open at filterDir.
MapSelection mapsMatching(KeptListing& listing, const std::string& filter, const HeldDir& dir,
                          const std::string& filterDir);
std::string_view selectedMap(const MapSelection& maps, size_t position);  // 0-based
// Reads the filter directory's listing now, on any thread while no pass runs: the next pass
// then reads only what changed since.
void readMapListingAhead(KeptListing& listing, const std::string& filterDir);
void forgetMapListing(
    KeptListing& listing);  // ends the watch; the next pass reads the directory whole
