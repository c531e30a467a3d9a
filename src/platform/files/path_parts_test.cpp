/*
 * Runs one table of paths through both halves of the split, ends included: "a//b.map" gives "a/",
 * since only the last slash is dropped.
 */
#include "platform/files/path_parts.h"

#include <gtest/gtest.h>

TEST(PathParts, SplitAtTheLastSlash) {
  const struct {
    const char* path;
    const char* directory;
    const char* name;
  } cases[] = {
      {"a.map", ".", "a.map"},       {"levels/a.map", "levels", "a.map"}, {"/a.map", "/", "a.map"},
      {"a/b/c.map", "a/b", "c.map"}, {"levels/", "levels", ""},           {"", ".", ""},
      {"a//b.map", "a/", "b.map"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(lastName(c.path), c.name) << c.path;
  }
}
