#include "browser/map_listing.h"

#include "platform/listing/file_listing.h"
#include "platform/listing/kept_listing.h"

static const std::string mapPattern = "*.map";

static unsigned char folded(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? u + 32 : u;
}

// Whether the name part of the filter ends in something ".map" could overlap (".", ".m", ...):
// then a name that begins with it may still be too short to match it followed by "*.map".
static bool mayOverlapExtension(std::string_view part) {
  for (size_t length = 1; length <= 4 && length <= part.size(); ++length) {
    bool same = true;
    for (size_t i = 0; i < length; ++i) {
      if (folded(part[part.size() - length + i]) != static_cast<unsigned char>(".map"[i])) {
        same = false;
      }
    }
    if (same) return true;
  }
  return false;
}

MapSelection mapsMatching(KeptListing& listing, const std::string& filter,
                          const std::string& filterDir) {
  return mapsMatching(listing, filter, holdDirectory(filterDir), filterDir);
}

MapSelection mapsMatching(KeptListing& listing, const std::string& filter, const HeldDir& dir,
                          const std::string& filterDir) {
  refreshListing(listing, dir, filterDir, mapPattern, HiddenFiles::Skip);
  MapSelection maps;
  maps.listing = &listing;
  const std::string part = filter.substr(filterDir.size());
  const size_t wildcard = part.find_first_of("*?");
  // Names that begin with the part before any wildcard stand together in the sorted listing.
  const auto [first, last] = namesBeginningWith(
      listing, std::string_view(part).substr(0, std::min(wildcard, part.size())));
  if (wildcard == std::string::npos && !mayOverlapExtension(part)) {
    maps.first = first;
    maps.count = last - first;
    return maps;
  }
  maps.usePicked = true;
  const std::string pattern = part + mapPattern;
  for (size_t position = first; position < last; ++position) {
    if (wildcardMatch(pattern, listedNameAt(listing, position))) {
      maps.picked.push_back(uint32_t(position));
    }
  }
  maps.count = maps.picked.size();
  return maps;
}

std::string_view selectedMap(const MapSelection& maps, size_t position) {
  return listedNameAt(*maps.listing,
                      maps.usePicked ? maps.picked[position] : maps.first + position);
}

void readMapListingAhead(KeptListing& listing, const std::string& filterDir) {
  refreshListing(listing, filterDir, mapPattern, HiddenFiles::Skip);
}

void forgetMapListing(KeptListing& listing) {
  dropListing(listing);
}
