#include "mapfile/level_files.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(LevelFiles, EachFileIsNamedFromTheMap) {
  const std::string longBase(251, 'x');  // its map's name is 255 bytes, the most a name holds
  struct Case {
    std::string map, attribute, base, compiled, cache, backup;
  };
  const Case cases[] = {
      {"hole01.map", "radius", "hole01", "hole01.sol", ".hole01-radius.dat", "hole01.map.bak"},
      {"levels/a.map", "r", "levels/a", "levels/a.sol", ".levels/a-r.dat", "levels/a.map.bak"},
      {"my-hole.map", "goal-radius", "my-hole", "my-hole.sol", ".my-hole-goal-radius.dat",
       "my-hole.map.bak"},
      {"-x.map", "-", "-x", "-x.sol", ".-x--.dat", "-x.map.bak"},
      {".map", "radius", "", ".sol", ".-radius.dat", ".map.bak"},
      {"a", "r", "", ".sol", ".-r.dat", "a.bak"},
      // The compiler strips only a lower-case ending; the cache keeps the name it always had.
      {"höhle.MAP", "r", "höhle", "höhle.MAP.sol", ".höhle-r.dat", "höhle.MAP.bak"},
      {"lv/X.Map", "r", "lv/X", "lv/X.Map.sol", ".lv/X-r.dat", "lv/X.Map.bak"},
      {"x.mAP", "r", "x", "x.mAP.sol", ".x-r.dat", "x.mAP.bak"},
      {".MAP", "r", "", ".MAP.sol", ".-r.dat", ".MAP.bak"},
      {"a.nap", "r", "a", "a.sol", ".a-r.dat", "a.nap.bak"},
      // Names are made whole; whether a file system takes one that long is for the caller.
      {longBase + ".map", "radius", longBase, longBase + ".sol", "." + longBase + "-radius.dat",
       longBase + ".map.bak"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(levelBaseOf(c.map), c.base) << c.map;
    EXPECT_EQ(compiledPathOf(c.map), c.compiled) << c.map;
    EXPECT_EQ(cacheNameOf(levelBaseOf(c.map), c.attribute), c.cache) << c.map;
    EXPECT_EQ(backupNameOf(c.map), c.backup) << c.map;
  }
}

TEST(LevelFiles, ACacheNameIsReadBackIntoTheMapsItMayBelongTo) {
  struct Case {
    std::string cache;
    std::vector<std::string> maps;
  };
  const Case cases[] = {
      {".hole01-radius.dat", {"hole01.map"}},
      {".my-hole-goal-radius.dat", {"my.map", "my-hole.map", "my-hole-goal.map"}},
      {".-radius.dat", {".map"}},
      {".a--.dat", {"a.map"}},  // the attribute "-": a base "a-" would leave none
      {".a-b.dat", {"a.map"}},
      {".a-.dat", {}},   // no attribute after the only dash
      {".ab.dat", {}},   // no dash at all
      {"a-b.dat", {}},   // not hidden
      {".a-b.sol", {}},  // not a cache's ending
      {".-.dat", {}},    // too short to hold a base, a dash and an attribute
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(mapsOfCacheName(c.cache), c.maps) << c.cache;
  // Every name made is read back into its own map, among others.
  for (const std::string map : {"my-hole.map", "x.map", ".map", "a-b-c.map"}) {
    const std::vector<std::string> maps = mapsOfCacheName(cacheNameOf(levelBaseOf(map), "g-r"));
    EXPECT_NE(std::find(maps.begin(), maps.end(), map), maps.end()) << map;
  }
}

TEST(LevelFiles, AResetListsTheFilterFollowedByTheCachesEnding) {
  EXPECT_EQ(cacheResetPattern(""), ".*.dat");
  EXPECT_EQ(cacheResetPattern("ho"), "ho.*.dat");
}
