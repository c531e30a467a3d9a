/*
 * Runs cachedAttributeCounts on real files in a scratch directory and checks both the counts it
 * returns and the bytes it leaves in the cache files. The fixture's count() looks up the map's
 * date and goes through countIn and countsIn with one BrowserMemory per test, so a second count
 * may draw on what the first left in memory. Tests steer freshness by setting file times around
 * mapTime, after the content is written, because writing moves the time. A planted cache holds a
 * number other than the true count, so the result tells which source answered.
 */
#include "browser/attribute_cache.h"

#include "platform/files/date_serial.h"
#include "testing/child_process.h"
#include "testing/scratch_dir_test.h"

#include <unistd.h>

#include <filesystem>

// The counts of maps in the directory at dirPath, held for this one call, with no stop.
static std::vector<uint32_t> countsIn(BrowserMemory& memory, const std::string& dirPath,
                                      const std::vector<CountedMap>& maps,
                                      const std::string& attribute) {
  std::vector<uint32_t> counts;
  // The directory stays held until the call returns, and the returned vector lives for the whole
  // loop. Only the count is kept from each result, so a failed cache write shows in the files on
  // disk, not here.
  for (const AttributeCount& counted : cachedAttributeCounts(memory, holdDirectory(dirPath), maps,
                                                             attribute, [] { return false; })) {
    counts.push_back(counted.count);
  }
  return counts;
}

static uint32_t countIn(BrowserMemory& memory, const std::string& dirPath,
                        const std::string& mapFileName, const std::string& cacheName,
                        double mapDate, const std::string& attribute) {
  return countsIn(memory, dirPath, {{mapFileName, cacheName, mapDate}}, attribute).at(0);
}

struct AttributeCacheTest : ScratchDirTest {
  BrowserMemory memory;
  // Lies in the past, so a cache written during a test is newer than the map until the test sets
  // its time.
  const time_t mapTime = 1700000000;
  std::string attribute = "radius";

  void SetUp() override {
    ScratchDirTest::SetUp();
    writeFile(dir + "hole01.map", "\"radius\" \"1\"\n\"radius\" \"2\"\n\"origin\" \"0\"\n");
    setFileTime(dir + "hole01.map", mapTime);
  }
  // Follows the current attribute: a test that changes attribute moves on to another cache file.
  std::string cacheName() const { return ".hole01-" + attribute + ".dat"; }
  uint32_t count() {
    return countIn(memory, dir, "hole01.map", cacheName(), fileDateSerial(dir + "hole01.map"),
                   attribute);
  }
};

TEST_F(AttributeCacheTest, CountIsWrittenBesideTheMap) {
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(readFile(dir + ".hole01-radius.dat"), "2\r\n");
}

TEST_F(AttributeCacheTest, CacheOfTheSameSecondIsFresh) {
  writeFile(dir + ".hole01-radius.dat", "7\r\n");
  // Equal times count as fresh; the map holds 2, so 7 can only come from the cache.
  setFileTime(dir + ".hole01-radius.dat", mapTime);
  EXPECT_EQ(count(), 7u);
  EXPECT_EQ(readFile(dir + ".hole01-radius.dat"), "7\r\n");
}

TEST_F(AttributeCacheTest, EditedMapIsCountedAgain) {
  EXPECT_EQ(count(), 2u);
  // The cache was written just now, later than mapTime + 1. Set back to mapTime, it is one second
  // older than the edited map; without this the old 2 would still look fresh.
  setFileTime(dir + ".hole01-radius.dat", mapTime);
  writeFile(dir + "hole01.map", "\"radius\" \"1\"\n");
  setFileTime(dir + "hole01.map", mapTime + 1);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(readFile(dir + ".hole01-radius.dat"), "1\r\n");
}

TEST_F(AttributeCacheTest, NewAttributeGetsItsOwnFile) {
  EXPECT_EQ(count(), 2u);
  attribute = "origin";
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(readFile(dir + ".hole01-origin.dat"), "1\r\n");
  EXPECT_EQ(readFile(dir + ".hole01-radius.dat"), "2\r\n");
}

// Only what this program writes is trusted; anything else is counted afresh and rewritten, as
// a stale cache is.
TEST_F(AttributeCacheTest, OnlyAPlainCountIsTrusted) {
  // The cases draw the accepted form: one to nine decimal digits with no leading zero (0 itself
  // passes), then at most one line ending. So 999999999 is taken and 1000000000 is not, though it
  // would fit in uint32_t.
  const struct {
    const char* content;
    bool trusted;
  } cases[] = {
      {"7\r\n", true},
      {"7\n", true},
      {"7", true},
      {"0\r\n", true},
      {"999999999\r\n", true},
      {"", false},
      {"\r\n", false},
      {"abc\r\n", false},
      {"-1\r\n", false},
      {"99999999999999\r\n", false},
      {"1000000000\r\n", false},
      {"&HFFFFFFFF\r\n", false},
      {"0x1F\r\n", false},
      {"12abc\r\n", false},
      {" 12\r\n", false},
      {"007\r\n", false},
      {"1E3\r\n", false},
      {"12,13\r\n", false},
      {"12\r\n13\r\n", false},
  };
  const std::string cache = dir + ".hole01-radius.dat";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.content + "\"");
    writeFile(cache, c.content);
    // Newer than the map in every round, so only the content can cause a recount.
    setFileTime(cache, mapTime + 5);
    if (c.trusted) {
      EXPECT_EQ(count(), uint32_t(std::stoul(c.content)));
      // A trusted cache is left byte for byte: "7" does not become "7\r\n".
      EXPECT_EQ(readFile(cache), c.content);
    } else {
      EXPECT_EQ(count(), 2u);
      EXPECT_EQ(readFile(cache), "2\r\n");
    }
  }
}

// A link where the cache file would be is neither trusted (even when what it leads to is fresh)
// nor written through; nor is a stale file with a second name, which writing would change too.
TEST_F(AttributeCacheTest, ALinkOrAFileWithAnotherNameIsNeverWrittenThrough) {
  const std::string cache = dir + ".hole01-radius.dat", outside = dir + "outside.txt";
  const struct {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*plant)(const std::string& cache, const std::string& outside);
    bool outsideThere;
    int outsideAge;  // its time, in seconds after the map's
  } cases[] = {
      {"link", [](auto& c, auto& o) { (void)!symlink(o.c_str(), c.c_str()); }, true, 5},
      {"relative link", [](auto& c, auto&) { (void)!symlink("outside.txt", c.c_str()); }, true, 5},
      {"dangling link",
       [](auto& c, auto& o) {
         // With its target gone the link dangles, and creating a file through it would bring
         // outside.txt back.
         unlink(o.c_str());
         (void)!symlink(o.c_str(), c.c_str());
       },
       false, 5},
      {"hard link", [](auto& c, auto& o) { (void)!link(o.c_str(), c.c_str()); }, true, -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The name must be free first: symlink and link both fail on one that exists.
    unlink(cache.c_str());
    writeFile(outside, "5\r\n");
    // At +5 the link's target would pass as a fresh cache of 5. At -5 the hard link is stale,
    // which calls for a rewrite that must not reach the shared file.
    setFileTime(outside, mapTime + c.outsideAge);
    c.plant(cache, outside);
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(count(), 2u);
    if (c.outsideThere) {
      EXPECT_EQ(readFile(outside), "5\r\n");
      EXPECT_EQ(fileDateSerial(outside), timeDateSerial(mapTime + c.outsideAge));
    } else {
      EXPECT_FALSE(std::filesystem::exists(outside));
    }
  }
}

TEST_F(AttributeCacheTest, OneMillionIsWrittenPlain) {
  std::string content;
  // A million lines of 9 bytes make 9,000,000, within the 9,437,184 reserved, so the string never
  // regrows.
  content.reserve(9 << 20);
  for (int i = 0; i < 1000000; ++i) content += "\"radius\"\n";
  writeFile(dir + "hole01.map", content);
  EXPECT_EQ(count(), 1000000u);
  EXPECT_EQ(readFile(dir + ".hole01-radius.dat"), "1000000\r\n");
}

// Run as nobody when we are root, since root may write anywhere.
TEST_F(AttributeCacheTest, UnwritableDirectoryStillGivesTheCount) {
  const double mapDate = fileDateSerial(dir + "hole01.map");
  if (geteuid() == 0) {
    chmod(dir.c_str(), 0755);
    chmod((dir + "hole01.map").c_str(), 0644);
  } else {
    chmod(dir.c_str(), 0555);
  }
  // The child compares the counts itself and reports only through its exit status, 0 when both are
  // 2. The second count runs after the first could not leave a cache.
  const int status = childStatus(
      [&] {
        uint32_t first =
            countIn(memory, dir, "hole01.map", ".hole01-radius.dat", mapDate, attribute);
        uint32_t second =
            countIn(memory, dir, "hole01.map", ".hole01-radius.dat", mapDate, attribute);
        return first == 2 && second == 2 ? 0 : 1;
      },
      ChildUser::nobody);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(dirNames(dir), std::set<std::string>{"hole01.map"});
}

TEST_F(AttributeCacheTest, AttributeWithSlashOrNulNeverTouchesACacheFile) {
  writeFile(dir + "hole01.map", std::string("\"a/b\" 1\n\"a\0b\" 1\n\"a\0b\" 2\n", 22));
  setFileTime(dir + "hole01.map", mapTime);
  // The directory makes .hole01-a/b.dat a path that really opens, so a count of 1 shows it was not
  // followed.
  ASSERT_EQ(mkdir((dir + ".hole01-a").c_str(), 0755), 0);
  // A planted fresh file where the name would lead must not be read either.
  writeFile(dir + ".hole01-a/b.dat", "99\r\n");
  setFileTime(dir + ".hole01-a/b.dat", mapTime + 5);
  attribute = "a/b";
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(readFile(dir + ".hole01-a/b.dat"), "99\r\n");
  // The length keeps the NUL in the string; as a C string, the cache name would end there, at
  // .hole01-a.
  attribute = std::string("a\0b", 3);
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(dirNames(dir), (std::set<std::string>{"hole01.map", ".hole01-a"}));
}

// A page of rows at once: fresh caches read, stale and missing ones counted and written, a map
// that is gone counted 0, each as the one-by-one count gives it.
TEST_F(AttributeCacheTest, APageOfRowsCountsAsOneByOne) {
  std::vector<CountedMap> maps;
  for (int i = 2; i <= 20; ++i) {
    const std::string name = "hole" + std::to_string(i) + ".map";
    // Each map has a different size, from 200 to 2000 leading newlines, but one radius.
    writeFile(dir + name, std::string(size_t(i) * 100, '\n') + "\"radius\" \"1\"\n");
    setFileTime(dir + name, mapTime);
    maps.push_back({name, ".hole" + std::to_string(i) + "-radius.dat", double(mapTime)});
    maps.back().mapDate = fileDateSerial(dir + name);
  }
  writeFile(dir + ".hole5-radius.dat", "9\r\n");  // fresh: trusted as it is
  setFileTime(dir + ".hole5-radius.dat", mapTime + 1);
  writeFile(dir + ".hole6-radius.dat", "9\r\n");  // older than its map: counted again
  setFileTime(dir + ".hole6-radius.dat", mapTime - 1);
  maps.push_back({"gone.map", ".gone-radius.dat", 0});
  const std::vector<uint32_t> counts = countsIn(memory, dir, maps, attribute);
  ASSERT_EQ(counts.size(), maps.size());
  // Results are matched by position, so counts finished out of order must still land on their own
  // rows.
  for (size_t i = 0; i < maps.size(); ++i) {
    const uint32_t expected = maps[i].mapFileName == "hole5.map"  ? 9u
                              : maps[i].mapFileName == "gone.map" ? 0u
                                                                  : 1u;
    EXPECT_EQ(counts[i], expected) << maps[i].mapFileName;
    // Holds for gone.map too, whose 0 gets a cache file, while hole6's stale 9 has become 1.
    EXPECT_EQ(readFile(dir + maps[i].cacheName), std::to_string(expected) + "\r\n");
  }
}
