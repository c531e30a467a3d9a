#include "browser/attribute_cache.h"

#include "mapfile/map_test_fixture.h"
#include "platform/date_serial.h"
#include "testing/child_process.h"

struct AttributeCacheTest : ScratchDirTest {
  const time_t mapTime = 1700000000;
  std::string attribute = "radius";

  void SetUp() override {
    ScratchDirTest::SetUp();
    writeFile(dir + "hole01.map", "\"radius\" \"1\"\n\"radius\" \"2\"\n\"origin\" \"0\"\n");
    setFileTime(dir + "hole01.map", mapTime);
  }
  std::string cacheName() const { return ".hole01-" + attribute + ".dat"; }
  uint32_t count() {
    return cachedAttributeCount(dir, "hole01.map", cacheName(), fileDateSerial(dir + "hole01.map"),
                                attribute);
  }
};

TEST_F(AttributeCacheTest, CountIsWrittenBesideTheMap) {
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(readFile(dir + ".hole01-radius.dat"), "2\r\n");
}

TEST_F(AttributeCacheTest, CacheOfTheSameSecondIsFresh) {
  writeFile(dir + ".hole01-radius.dat", "7\r\n");
  setFileTime(dir + ".hole01-radius.dat", mapTime);
  EXPECT_EQ(count(), 7u);
  EXPECT_EQ(readFile(dir + ".hole01-radius.dat"), "7\r\n");
}

TEST_F(AttributeCacheTest, EditedMapIsCountedAgain) {
  EXPECT_EQ(count(), 2u);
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

TEST_F(AttributeCacheTest, NonNumericCacheReadsZero) {
  for (const char* content : {"", "abc\r\n", "\r\n"}) {
    writeFile(dir + ".hole01-radius.dat", content);
    setFileTime(dir + ".hole01-radius.dat", mapTime + 5);
    EXPECT_EQ(count(), 0u) << '"' << content << '"';
  }
}

TEST_F(AttributeCacheTest, OneMillionIsWrittenPlain) {
  std::string content;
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
  const int status = childStatus(
      [&] {
        uint32_t first =
            cachedAttributeCount(dir, "hole01.map", ".hole01-radius.dat", mapDate, attribute);
        uint32_t second =
            cachedAttributeCount(dir, "hole01.map", ".hole01-radius.dat", mapDate, attribute);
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
  ASSERT_EQ(mkdir((dir + ".hole01-a").c_str(), 0755), 0);
  // A planted fresh file where the name would lead must not be read either.
  writeFile(dir + ".hole01-a/b.dat", "99\r\n");
  setFileTime(dir + ".hole01-a/b.dat", mapTime + 5);
  attribute = "a/b";
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(count(), 1u);
  EXPECT_EQ(readFile(dir + ".hole01-a/b.dat"), "99\r\n");
  attribute = std::string("a\0b", 3);
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(dirNames(dir), (std::set<std::string>{"hole01.map", ".hole01-a"}));
}
