// Any settings file through startUp, and any attribute cache file through cachedAttributeCounts:
// the settings come out as the file's first two fields with their defaults, a stale cache is
// counted again and rewritten as digits and CR LF, only a plain count is trusted, a link in its
// place is neither trusted nor written through, and nothing else in the scratch tree changes.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/app_state.h"
#include "app/start/startup.h"
#include "browser/attribute_cache.h"
#include "browser/level_scan.h"
#include "fuzz_screen.h"
#include "mapfile/attribute_count.h"
#include "mapfile/text_file.h"
#include "platform/files/date_serial.h"

static std::string madeDir(const std::string& name) {
  const std::string dir = scratchDir() + "/" + name;
  std::filesystem::create_directories(dir);
  return dir;
}

static void checkSettings(const std::string& content) {
  static const std::string start = madeDir("start");
  fuzzCheck(chdir(start.c_str()) == 0, "the start directory is there");
  putBytes(start + "/bakeUI.ini", content);
  App app;
  fuzzCheck(startUp(app), "startUp opens the screen");
  const std::string first = firstField(content);
  fuzzCheck(app.settings.compilerDir == (first.empty() ? "." : first),
            "the compiler directory is the first field, or \".\"");
  fuzzCheck(!app.settings.levelDir.empty() && app.settings.levelDir.size() <= 4096,
            "the level directory is a field of at most 4096 bytes, or \"./\"");
  if (!app.compilerFound) fuzzCheck(app.filter.empty(), "no filter without a compiler");
  fuzzCheck(chdir(start.c_str()) == 0, "back in the start directory");
}

static void setModified(const std::string& path, time_t seconds) {
  struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// What a cache file must hold to be trusted: the digits as written (no sign, no leading zero,
// at most 999999999), then an optional CR and LF, and nothing else.
static bool plainCount(std::string text, uint32_t& count) {
  if (text.ends_with("\n")) text.pop_back();
  if (text.ends_with("\r")) text.pop_back();
  if (text.empty() || text.size() > 9 || (text[0] == '0' && text.size() > 1)) return false;
  if (text.find_first_not_of("0123456789") != std::string::npos) return false;
  count = uint32_t(std::stoul(text));
  return true;
}

// Every entry of the scratch tree with its bytes, mode and time, links not followed.
static std::map<std::string, std::string> treeState() {
  std::map<std::string, std::string> tree;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(scratchDir())) {
    struct stat info;
    if (lstat(entry.path().c_str(), &info) != 0) continue;
    std::string state = std::to_string(info.st_mode) + " " + std::to_string(info.st_mtime) + " ";
    if (S_ISREG(info.st_mode)) state += bytesOf(entry.path());
    tree[entry.path().string()] = state;
  }
  return tree;
}

static void checkCache(FuzzedDataProvider& input) {
  static const std::string dir = madeDir("levels");
  static const std::string outside = madeDir("outside");
  const std::string attribute = input.ConsumeRandomLengthString(24);
  if (attribute.empty()) return;  // the browser counts only while an attribute is set
  const bool fresh = input.ConsumeBool();
  const bool link = input.ConsumeBool();  // the cache name is a link to a file outside
  const std::string cacheBytes = input.ConsumeRandomLengthString(120);
  const std::string map = dir + "/m.map";
  putBytes(map, input.ConsumeRemainingBytesAsString());
  setModified(map, 1600000000);
  const LevelRow row = namedLevelRow("m.map", attribute);
  const bool safeName = row.cacheName.find_first_of(std::string("/\0", 2)) == std::string::npos;
  const std::string cachePath = dir + "/" + row.cacheName;
  const std::string target = outside + "/target";
  putBytes(target, cacheBytes);
  setModified(target, fresh ? 1600000000 : 1500000000);
  if (safeName) {
    if (link) {
      fuzzCheck(symlink("../outside/target", cachePath.c_str()) == 0, "the link is made");
    } else {
      putBytes(cachePath, cacheBytes);
      setModified(cachePath, fresh ? 1600000000 : 1500000000);
    }
  }
  const uint32_t expectedCount =
      countAttributeInMaps(AT_FDCWD, {map}, attribute, [] { return false; })[0].value_or(0);
  std::map<std::string, std::string> before = treeState();
  before.erase(cachePath);

  BrowserMemory memory;
  const uint32_t count = cachedAttributeCounts(memory, holdDirectory(dir + "/"),
                                               {{"m.map", row.cacheName, fileDateSerial(map)}},
                                               attribute, [] { return false; })
                             .at(0)
                             .count;
  uint32_t planted = 0;
  const bool trusted = safeName && !link && fresh && plainCount(cacheBytes, planted);
  if (trusted) {
    fuzzCheck(count == planted, "a fresh plain count is trusted");
    fuzzCheck(bytesOf(cachePath) == cacheBytes, "a trusted cache is left as it was");
  } else {
    fuzzCheck(count == expectedCount, "anything else gives the count of the map");
    if (safeName && !link && pathThere(cachePath)) {
      fuzzCheck(bytesOf(cachePath) == std::to_string(count) + "\r\n",
                "the rewritten cache holds the digits and CR LF");
    }
  }
  std::map<std::string, std::string> after = treeState();
  after.erase(cachePath);
  fuzzCheck(after == before, "no file changes or appears anywhere but the cache file");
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
