// Any settings file through startUp, and any attribute cache file through cachedAttributeCount:
// the settings come out as the file's first two fields with their defaults, a stale cache is
// counted again and rewritten as digits and CR LF, and no file lands outside the map's directory.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/app_state.h"
#include "app/startup.h"
#include "browser/attribute_cache.h"
#include "browser/level_scan.h"
#include "fuzz_screen.h"
#include "mapfile/attribute_counter.h"
#include "mapfile/text_file.h"
#include "platform/date_serial.h"

static std::string madeDir(const std::string& name) {
  const std::string dir = scratchDir() + "/" + name;
  std::filesystem::create_directories(dir);
  return dir;
}

static void checkSettings(const std::string& content) {
  static const std::string start = madeDir("start");
  fuzzCheck(chdir(start.c_str()) == 0, "the start directory is there");
  putBytes(start + "/bakeUI.ini", content);
  resetAppState();
  fuzzCheck(startUp(), "startUp opens the screen");
  const std::string first = firstField(content);
  fuzzCheck(app.settings.compilerDir == (first.empty() ? "." : first),
            "the compiler directory is the first field, or \".\"");
  fuzzCheck(!app.settings.levelDir.empty() && app.settings.levelDir.size() <= 4096,
            "the level directory is a field of at most 4096 bytes, or \"./\"");
  if (!app.compilerFound) fuzzCheck(app.filter.empty(), "no filter without a compiler");
  fuzzCheck(chdir(start.c_str()) == 0, "back in the start directory");
}

static std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

static void setModified(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

static void checkCache(FuzzedDataProvider& input) {
  static const std::string dir = madeDir("levels");
  const std::string attribute = input.ConsumeRandomLengthString(24);
  if (attribute.empty()) return;  // the browser counts only while an attribute is set
  const bool fresh = input.ConsumeBool();
  const std::string cacheBytes = input.ConsumeRandomLengthString(120);
  const std::string map = dir + "/m.map";
  putBytes(map, input.ConsumeRemainingBytesAsString());
  setModified(map, 1600000000);
  const LevelRow row = namedLevelRow("m.map", attribute);
  const bool safeName = row.cacheName.find_first_of(std::string("/\0", 2)) == std::string::npos;
  const std::string cachePath = dir + "/" + row.cacheName;
  if (safeName) {
    putBytes(cachePath, cacheBytes);
    setModified(cachePath, fresh ? 1600000000 : 1500000000);
  }
  const uint32_t expectedCount = countAttribute(map, attribute);

  const uint32_t count =
      cachedAttributeCount(dir + "/", "m.map", row.cacheName, fileDateSerial(map), attribute);
  const bool cacheThere = safeName && pathThere(cachePath);
  if (fresh && cacheThere) {
    TextFile cache = openInput(cachePath);
    fuzzCheck(count == readUnsigned(cache), "a fresh cache gives its first number field");
  } else {
    fuzzCheck(count == expectedCount, "a stale or missing cache gives the count of the map");
    if (cacheThere) {
      fuzzCheck(bytesOf(cachePath) == std::to_string(count) + "\r\n",
                "the rewritten cache holds the digits and CR LF");
    }
  }
  std::set<std::string> allowed{"m.map"};
  if (safeName) allowed.insert(row.cacheName);
  for (const std::string& name : namesIn(dir)) {
    fuzzCheck(allowed.contains(name), "no other file appears beside the map");
  }
  if (safeName) unlink(cachePath.c_str());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzWindow();
  FuzzedDataProvider input(data, size);
  if (input.ConsumeBool()) {
    checkSettings(input.ConsumeRemainingBytesAsString());
  } else {
    checkCache(input);
  }
  return 0;
}
