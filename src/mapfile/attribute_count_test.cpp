#include "mapfile/attribute_count.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <system_error>
#include <thread>

#include "mapfile/text_file.h"
#include "testing/child_process.h"
#include "testing/scratch_dir_test.h"
#include "text/quote_text.h"

static const std::function<bool()> never = [] { return false; };

// One map counted alone, with no stop.
static uint32_t countAttribute(const std::string& mapPath, const std::string& attribute) {
  return countAttributeInMaps(AT_FDCWD, {mapPath}, attribute, never).at(0).value();
}

struct CountAttributeTest : ScratchDirTest {
  uint32_t countOf(const std::string& content, const std::string& attribute = "radius") {
    writeFile(dir + "hole.map", content);
    return countAttribute(dir + "hole.map", attribute);
  }
};

// The rule read literally: every line readLine gives, tested for the key at its start.
static uint32_t countByLines(const std::string& path, const std::string& attribute) {
  const std::string key = quoteText(attribute);
  TextFile file = openInput(path);
  uint32_t count = 0;
  do {
    if (readLine(file).starts_with(key)) ++count;
  } while (!atEnd(file));
  closeFile(file);
  return count;
}

TEST_F(CountAttributeTest, MatchRules) {
  struct Case {
    const char* name;
    std::string content;
    uint32_t expected;
  };
  const Case cases[] = {
      {"two values and a bare key", "\"radius\" \"0.125\"\n\"radius\" \"0.125\"\n\"radius\"\n", 3},
      {"the same with CR LF", "\"radius\" \"0.125\"\r\n\"radius\" \"0.125\"\r\n\"radius\"\r\n", 3},
      {"tab before the key", "\t\"radius\" \"0.125\"\n", 0},
      {"blank before the key", " \"radius\" \"0.125\"\n", 0},
      {"other case", "\"Radius\" \"0.125\"\n", 0},
      {"longer name", "\"radiusx\" \"1\"\n", 0},
      {"key cut short", "\"radius\n\"radius", 0},
      {"key again later in the line", "\"radius\" \"radius\" \"radius\"\n", 1},
      {"key only later in the line", "\"origin\" \"radius\" \"radius\"\n", 0},
      {"last line without a line end", "{\n\"radius\" \"2\"", 1},
      {"CR as the last byte", "\"radius\"\r", 1},
      {"CR before the key", "\r\"radius\"\n", 0},
      {"empty map", "", 0},
      {"only line ends", "\n\n\r\n", 0},
      {"unquoted name", "radius 1\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(countOf(c.content), c.expected) << c.name;
}

TEST_F(CountAttributeTest, AttributeBytesAreUsedAsTheyAre) {
  EXPECT_EQ(countOf("\"origin\" \"0 0 0\"\n\"radius\"\n\"origin\"\n", "origin"), 2u);
  EXPECT_EQ(countOf("\"a b\" 1\n\"a\" b\n", "a b"), 1u);
  // A line never holds an LF, so such an attribute never matches.
  EXPECT_EQ(countOf("\"a\nb\"\n", "a\nb"), 0u);
  EXPECT_EQ(countOf(std::string("\"a\0b\" 1\n\"a\"\n", 12), std::string("a\0b", 3)), 1u);
}

TEST_F(CountAttributeTest, ThreeHundredLines) {
  std::string content = "{\n\"classname\" \"worldspawn\"\n";
  for (int i = 0; i < 300; ++i) content += "\"radius\" \"" + std::to_string(i) + "\"\n";
  content += "}\n";
  EXPECT_EQ(countOf(content), 300u);
}

TEST_F(CountAttributeTest, MissingMapCountsZero) {
  EXPECT_EQ(countAttribute(dir + "absent.map", "radius"), 0u);
  EXPECT_EQ(countAttribute(dir, "radius"), 0u);  // a directory cannot be read as a map
}

TEST_F(CountAttributeTest, LinesLongerThanAnyBuffer) {
  const std::string filler(5 << 20, 'x');
  std::string content = "\"radius\"" + filler + "\n";  // counted once, however long
  content += filler + "\"radius\" 1\n";                // key deep inside a long line
  content += "\"radius\" \"2\"\n";
  content += "\"radius" + filler + "\n";  // key never closed
  EXPECT_EQ(countOf(content), 2u);
}

TEST_F(CountAttributeTest, AttributeLongerThanAnyBuffer) {
  const std::string name(200000, 'r');
  const std::string key = "\"" + name + "\"";
  const std::string content =
      key + " 1\n" + "x" + key + "\n" + key.substr(0, key.size() - 1) + "\n" + key + "\r\n" + key;
  EXPECT_EQ(countOf(content, name), 3u);
}

// Keys starting just before every power-of-two offset cross the end of any such buffer.
TEST_F(CountAttributeTest, KeySplitAcrossBufferEnds) {
  const std::string key = "\"radius\"";
  for (size_t split = 1; split < key.size(); ++split) {
    std::string content;
    uint32_t expected = 0;
    for (size_t boundary = 512; boundary <= (8u << 20); boundary *= 2) {
      const size_t start = boundary - split;
      // Padding lines up to the chosen start, each short enough to never hold the key.
      while (content.size() < start) {
        const size_t gap = start - content.size();
        content +=
            gap == 1 ? std::string("\n") : std::string(std::min<size_t>(gap, 4000) - 1, 'p') + "\n";
      }
      content += key + " \"1\"\n";
      ++expected;
    }
    EXPECT_EQ(countOf(content), expected) << "split " << split;
  }
}

// One key line among bytes with no quote or LF, at every offset of a screened block: its quote
// may fall in the next block, and its LF in the bytes before the screen starts.
TEST_F(CountAttributeTest, OneKeyAtEveryOffsetAmongQuotelessBytes) {
  for (size_t offset = 0; offset < 160; ++offset) {
    const std::string content =
        std::string(4096 + offset, 'x') + "\n\"radius\" \"1\"\n" + std::string(4096, 'x');
    EXPECT_EQ(countOf(content), 1u) << "offset " << offset;
    EXPECT_EQ(countOf(std::string(offset, 'x') + "\n\"radius\"" + std::string(2048, 'x')), 1u)
        << "offset " << offset;
  }
}

TEST_F(CountAttributeTest, SameCountAsLineByLine) {
  std::mt19937 random(7);
  const std::string pieces[] = {"\"radius\"", "\"radius", "\"radi",      "\"",
                                "r",          "\n",       "\r",          "\r\n",
                                " ",          "\t",       "\"radiusx\"", "xxxxxxxxxxxxxxxx"};
  for (int round = 0; round < 40; ++round) {
    std::string content;
    const size_t size = round < 30 ? 200 : (3 << 20);
    while (content.size() < size) content += pieces[random() % std::size(pieces)];
    writeFile(dir + "hole.map", content);
    EXPECT_EQ(countAttribute(dir + "hole.map", "radius"), countByLines(dir + "hole.map", "radius"))
        << "round " << round;
  }
}

struct AttributeCountsTest : ScratchDirTest {
  std::vector<std::string> paths;

  void SetUp() override {
    ScratchDirTest::SetUp();
    // Maps of different sizes and counts, a missing one and a directory among them.
    for (int i = 0; i < 40; ++i) {
      std::string content;
      for (int line = 0; line < i * 37; ++line) {
        content += line % 3 ? "\"radius\" \"0.2\"\n" : "\"origin\" \"0 0 0\"\n";
      }
      paths.push_back(dir + "hole" + std::to_string(i) + ".map");
      writeFile(paths.back(), content);
    }
    paths.push_back(dir + "absent.map");
    paths.push_back(dir);
  }
};

TEST_F(AttributeCountsTest, UnstoppedCountsAreTheSameAsOneByOneWhateverTheReaders) {
  std::vector<std::optional<uint32_t>> oneByOne;
  for (const std::string& path : paths) oneByOne.push_back(countAttribute(path, "radius"));
  for (unsigned readers : {0u, 1u, 3u, 64u}) {
    EXPECT_EQ(countAttributeInMaps(AT_FDCWD, paths, "radius", never, readers), oneByOne)
        << readers << " readers";
  }
}

TEST_F(AttributeCountsTest, NoMapsNoCounts) {
  EXPECT_TRUE(countAttributeInMaps(AT_FDCWD, {}, "radius", never).empty());
}

// A stop asked after the first look ends a count under way; a map counted is counted whole.
TEST_F(AttributeCountsTest, AStopEndsTheCountsUnderWayAndLeavesTheRestUncounted) {
  const std::string huge = dir + "huge.map";
  writeFile(huge, "");
  ASSERT_EQ(truncate(huge.c_str(), off_t(64) << 30), 0);
  paths.insert(paths.begin(), huge);
  int asked = 0;
  const std::vector<std::optional<uint32_t>> counts = countAttributeInMaps(
      AT_FDCWD, paths, "radius", [&] { return ++asked > 1; }, 2);
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(counts.size(), paths.size());
  EXPECT_FALSE(counts[0]);
  for (size_t i = 1; i < paths.size(); ++i) {
    if (counts[i]) {
      EXPECT_EQ(*counts[i], countAttribute(paths[i], "radius")) << paths[i];
    }
  }
}

// The limits under which starting a thread fails: the counts are the same with fewer readers,
// or with none but the calling thread, which still sees a stop between two reads.
enum class ThreadLimit { processes, memory };

static void limitThreads(ThreadLimit limit) {
  if (limit == ThreadLimit::processes) {
    const rlimit none{1, 1};  // this process alone: no thread more
    setrlimit(RLIMIT_NPROC, &none);
    return;
  }
  long pages = 0;
  FILE* statm = fopen("/proc/self/statm", "r");
  if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) pages = 0;
  if (statm != nullptr) fclose(statm);
  // Stacks larger than any that earlier threads left cached: a new thread needs new memory.
  pthread_attr_t large;
  pthread_attr_init(&large);
  pthread_attr_setstacksize(&large, size_t(64) << 20);
  pthread_setattr_default_np(&large);
  pthread_attr_destroy(&large);
  // Room for the counts' buffers, none for a thread's stack.
  const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (4u << 20);
  const rlimit small{room, room};
  setrlimit(RLIMIT_AS, &small);
}

TEST_F(AttributeCountsTest, CountsGoOnWhenNoReaderCanStart) {
  ASSERT_EQ(chmod(scratch.path.c_str(), 0755), 0);  // the unprivileged child reads the maps
  std::vector<std::optional<uint32_t>> oneByOne;
  for (const std::string& path : paths) oneByOne.push_back(countAttribute(path, "radius"));
  const std::string huge = dir + "huge.map";
  writeFile(huge, "");
  ASSERT_EQ(truncate(huge.c_str(), off_t(64) << 30), 0);
  struct Limit {
    const char* name;
    ThreadLimit limit;
    ChildUser user;  // root may start processes past any limit
  };
  std::vector<Limit> limits{{"processes", ThreadLimit::processes, ChildUser::nobody}};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The sanitizers map memory of their own as they go, which a tight limit would refuse.
  limits.push_back({"address space", ThreadLimit::memory, ChildUser::same});
#endif
  for (const Limit& limit : limits) {
    SCOPED_TRACE(limit.name);
    const std::string report = reportFromChild(
        [&] {
          limitThreads(limit.limit);
          std::string wrong;
          try {
            std::thread([] {}).join();
            return std::string("a thread still starts");
          } catch (const std::system_error&) {
          }
          if (countAttributeInMaps(AT_FDCWD, paths, "radius", never, 4) != oneByOne) {
            wrong += " counts differ;";
          }
          std::vector<std::string> withHuge = paths;
          withHuge.insert(withHuge.begin(), huge);
          int asked = 0;
          const auto stopped = countAttributeInMaps(
              AT_FDCWD, withHuge, "radius", [&] { return ++asked > 1; }, 4);
          if (asked != 2 || stopped[0] || stopped[1]) wrong += " the stop was not seen;";
          return wrong;
        },
        limit.user);
    EXPECT_EQ(report, "");
  }
}
