/*
 * Tests wildcard matching and fresh directory listings against a real file system. The listing
 * tests fill a scratch directory, pass a pattern with its directory part to one helper, and
 * compare the names returned, so each expectation checks admission and order together. Failures
 * such as a missing directory are expected to give an empty list.
 */
#include "platform/listing/file_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "testing/child_process.h"
#include "testing/fresh_listing.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/working_dir.h"

// The pattern must cover the whole name. "*a?" takes "bab" as "b", "a", "b", but fails on "ba",
// where nothing is left for "?". Brackets are ordinary characters here, not a set.
TEST(WildcardMatch, Table) {
  const struct {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.map", "a.map", true},
      {"*.map", "A.MAP", true},
      {"*.MAP", "level one.map", true},
      {"*.map", ".map", true},
      {"*.map", "a.map.bak", false},
      {"*.map", "a.mapx", false},
      {"*.map", "amap", false},
      {"*.map", "a.ma", false},
      {"?.map", "a.map", true},
      {"?.map", "ab.map", false},
      {"?.map", ".map", false},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYcZ", false},
      {"*", "", true},
      {"*", "anything", true},
      {"", "", true},
      {"", "a", false},
      {"a", "", false},
      {"**x", "x", true},
      {"*a?", "bab", true},
      {"*a?", "ba", false},
      {"h*_?.map", "Hole_7.Map", true},
      {"[a].map", "[a].map", true},
      {"[a].map", "a.map", false},
      {"\xc4*", "\xe4x", false},  // only ASCII letters fold
      {"_*", "_x", true},
      {"*", "\xff", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

class FileListing : public ::testing::Test {
 protected:
  ScratchDir dir;
  // A fatal failure in SetUp keeps the test body from running, so no test makes files under an
  // empty path.
  void SetUp() override { ASSERT_FALSE(dir.path.empty()); }
  // The assertion returns from this helper only; a test goes on after a failed mkdir, though it is
  // marked failed.
  void makeDir(const std::string& name) { ASSERT_EQ(mkdir((dir / name).c_str(), 0755), 0); }
  std::vector<std::string> all(const std::string& pattern, HiddenFiles hidden) {
    return freshListing(pattern, hidden);
  }
  using Names = std::vector<std::string>;
  static constexpr HiddenFiles skip = HiddenFiles::Skip, include = HiddenFiles::Include;
};

TEST_F(FileListing, RegularFilesOnlyAndHiddenOnesWhenAsked) {
  writeFile(dir / "b.map", "");
  writeFile(dir / "a.map", "");
  writeFile(dir / ".c.map", "");
  makeDir("d.map");
  writeFile(dir / "e.txt", "");
  EXPECT_EQ(all(dir / "*.map", skip), (Names{"a.map", "b.map"}));
  // ".c.map" comes first because "." (0x2e) sorts below the letters.
  EXPECT_EQ(all(dir / "*.map", include), (Names{".c.map", "a.map", "b.map"}));
  EXPECT_EQ(all(dir / "*", include), (Names{".c.map", "a.map", "b.map", "e.txt"}));
}

TEST_F(FileListing, ReadOnlyFilesAreListed) {
  writeFile(dir / "a.map", "");
  writeFile(dir / "locked.map", "");
  ASSERT_EQ(chmod((dir / "locked.map").c_str(), 0444), 0);
  makeDir("ro.map");
  ASSERT_EQ(chmod((dir / "ro.map").c_str(), 0555), 0);
  EXPECT_EQ(all(dir / "*.map", skip), (Names{"a.map", "locked.map"}));
}

TEST_F(FileListing, SystemEntriesAndLinks) {
  writeFile(dir / "a.map", "");
  makeDir("sub");
  ASSERT_EQ(mkfifo((dir / "x.map").c_str(), 0644), 0);
  // A relative target is resolved from the link's own directory, so the working directory doesn't
  // matter.
  ASSERT_EQ(symlink("a.map", (dir / "link.map").c_str()), 0);
  ASSERT_EQ(symlink("sub", (dir / "dirlink.map").c_str()), 0);
  ASSERT_EQ(symlink("gone.map", (dir / "dangling.map").c_str()), 0);
  EXPECT_EQ(all(dir / "*.map", skip), (Names{"a.map", "link.map"}));
  // Asking for hidden files lifts only the rule about leading dots: the FIFO, the link to a
  // directory and the dangling link stay out.
  EXPECT_EQ(all(dir / "*.map", include), (Names{"a.map", "link.map"}));
}

TEST_F(FileListing, SortedWithoutRegardToCaseThenBytewise) {
  for (const char* name :
       {"b.map", "B.map", "a b,c.map", "_x.map", "A.map", "a.map", "Z.map", "a1.map", "\xe9.map"}) {
    writeFile(dir / name, "");
  }
  // Letters compare as lower case, so "_" (0x5f) precedes "a" (0x61); folded to upper case it
  // would follow "Z". "A.map" and "a.map" tie and fall back to bytes, and 0xe9 comes last because
  // bytes compare unsigned.
  EXPECT_EQ(all(dir / "*.MAP", skip), (Names{"_x.map", "a b,c.map", "A.map", "a.map", "a1.map",
                                             "B.map", "b.map", "Z.map", "\xe9.map"}));
}

// The reference the kept listings are compared with reads the directory again every time.
TEST_F(FileListing, EachListingIsReadAfresh) {
  for (const char* name : {"a.map", "b.map", "c.map", "x.sol", "y.sol"}) writeFile(dir / name, "");
  EXPECT_EQ(all(dir / "*.map", skip), (Names{"a.map", "b.map", "c.map"}));
  EXPECT_EQ(all(dir / "*.sol", skip), (Names{"x.sol", "y.sol"}));
  writeFile(dir / "0.map", "");
  ASSERT_EQ(unlink((dir / "b.map").c_str()), 0);
  EXPECT_EQ(all(dir / "*.map", skip), (Names{"0.map", "a.map", "c.map"}));
  EXPECT_EQ(all(dir / "none*", skip), (Names{}));
}

TEST_F(FileListing, PatternDirectories) {
  makeDir("sub");
  makeDir("back\\");
  writeFile(dir / "sub/in.map", "");
  writeFile(dir / "back\\/odd.map", "");
  writeFile(dir / "top.map", "");
  EXPECT_EQ(all(dir / "sub/*.map", skip), (Names{"in.map"}));
  // Nothing follows the last separator, and an empty pattern matches only an empty name.
  EXPECT_EQ(all(dir / "sub/", skip), (Names{}));
  EXPECT_EQ(all(dir / "back\\*.map", skip), (Names{"odd.map"}));  // "\" ends a directory too
  EXPECT_EQ(all(dir / "missing/*.map", skip), (Names{}));
  EXPECT_EQ(all(dir / "top.map/*", skip), (Names{}));
  // The explicit length 7 keeps the NUL and the "x" in the pattern; cut at the NUL it would be
  // "*.map" and find top.map.
  EXPECT_EQ(all(dir / std::string("*.map\0x", 7), skip), (Names{}));

  const SavedWorkingDir savedDir;
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  EXPECT_EQ(all("*.map", skip), (Names{"top.map"}));  // no directory part: the working directory
  // The backslash stays part of the directory's name: "sub\" doesn't exist, and in.map in "sub"
  // isn't found.
  EXPECT_EQ(all("sub\\*.map", skip), (Names{}));
}

TEST_F(FileListing, AnUnreadableDirectoryListsNothing) {
  makeDir("closed");
  writeFile(dir / "closed/a.map", "");
  // Other users must be able to pass through the parent, or the empty answer would say nothing
  // about "closed" itself.
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  // Mode 0311 leaves others search permission without read: a known name can be reached, but the
  // names can't be read.
  ASSERT_EQ(chmod((dir / "closed").c_str(), 0311), 0);
  const std::string pattern = dir / "closed/*.map";
  EXPECT_EQ(answerAsNobody([&] { return all(pattern, skip).empty(); }), 1);
  EXPECT_EQ(all(dir / "*.map", skip), (Names{}));
}
