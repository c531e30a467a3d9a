// Any map bytes through the goal radius detection and rewrite: both agree with a plain model
// built from readLine and whole entities; every other line is kept byte for byte, the backup holds
// the map as it was, and no temporary file is left behind.
#include <fuzzer/FuzzedDataProvider.h>

#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "mapfile/goal_radius.h"
#include "mapfile/text_file.h"
#include "testing/goal_model.h"

// The line scan of the map as readLine gives it, each entity judged whole: whether an old goal
// line is there, and the map with every one replaced.
static bool modelUpgrade(const std::string& map, std::string& rewritten) {
  const std::string content = bytesOf(map);
  rewritten = goal_model::upgraded(content);
  return goal_model::hasOld(content);
}

static size_t entriesIn(const std::string& dir) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++count;
  return count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    const std::string made = scratchDir() + "/levels";
    std::filesystem::create_directory(made);
    return made;
  }();
  FuzzedDataProvider input(data, size);
  const bool nearBoundary = input.ConsumeBool();
  const size_t shortOfBoundary = input.ConsumeIntegralInRange<size_t>(0, 40);
  const char filler = input.ConsumeBool() ? '\n' : input.ConsumeIntegral<char>();
  const bool olderBackup = input.ConsumeBool();
  std::string content = input.ConsumeRemainingBytesAsString();
  if (nearBoundary) content.insert(0, readPiece - shortOfBoundary, filler);

  const std::string map = dir + "/hole.map";
  const std::string backup = map + ".bak";
  putBytes(map, content);
  if (olderBackup) putBytes(backup, "older backup\r\n");
  std::string expected;
  const bool found = modelUpgrade(map, expected);
  fuzzCheck(hasOldGoalRadius(map) == found, "detection agrees with the line model");

  rewriteGoalRadii(map);
  if (found) {
    fuzzCheck(bytesOf(map) == expected, "the rewrite keeps every other line byte for byte");
    fuzzCheck(bytesOf(backup) == content, "the backup holds the map as it was");
  } else {
    fuzzCheck(bytesOf(map) == content, "a map without the old line is left alone");
    fuzzCheck(olderBackup == pathThere(backup), "no backup is made without an upgrade");
  }
  fuzzCheck(entriesIn(dir) == (found || olderBackup ? 2u : 1u), "no temporary file is left");
  std::filesystem::remove(backup);
  return 0;
}
