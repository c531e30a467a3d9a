#include "platform/files/content_hash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "testing/scratch_dir.h"
#include "testing/test_files.h"

TEST(ContentHash, TheSameBytesGiveTheSameHashWhateverTheFileAndTime) {
  ScratchDir dir;
  // Three full buffers of 65536 bytes and 3392 more, so the hash state has to carry over between
  // reads.
  const std::string text(200'000, 'x');
  writeFile(dir / "a.map", text, 1000);
  writeFile(dir / "b.map", text, 2000, 500);
  ASSERT_TRUE(contentHashOf(dir / "a.map"));
  EXPECT_EQ(contentHashOf(dir / "a.map"), contentHashOf(dir / "b.map"));
  ASSERT_EQ(symlink("a.map", (dir / "link.map").c_str()), 0);
  EXPECT_EQ(contentHashOf(dir / "link.map"), contentHashOf(dir / "a.map"));
}

// Sizes around the block and the buffer, and one changed byte anywhere: every text differs.
TEST(ContentHash, AnyOtherTextGivesAnotherHash) {
  ScratchDir dir;
  std::set<uint64_t> hashes;
  size_t texts = 0;
  const auto add = [&](const std::string& text) {
    writeFile(dir / "m.map", text);
    const std::optional<uint64_t> hash = contentHashOf(dir / "m.map");
    ASSERT_TRUE(hash) << text.size();
    hashes.insert(*hash);
    ++texts;
  };
  for (const size_t size : {0, 1, 31, 32, 33, 65535, 65536, 65537, 200'000}) {
    // Zero bytes look just like the padding of the last block, so only the recorded length
    // separates these texts.
    add(std::string(size, '\0'));
    add(std::string(size, 'a'));
  }
  std::string text(70'000, 'a');
  // These places straddle a word (7, 8), a block (31, 32) and the buffer (65535, 65536); the last
  // one falls in the 16-byte tail.
  for (const size_t at : {0, 7, 8, 31, 32, 65535, 65536, 69'999}) {
    text[at] = 'b';
    add(text);
    text[at] = 'a';
  }
  // Nine sizes in two fills and eight changed texts make 26 texts, hence 25 hashes.
  EXPECT_EQ(hashes.size(), texts - 1);  // the two empty texts are one
}

TEST(ContentHash, NoHashWithoutAPlainReadableFile) {
  ScratchDir dir;
  EXPECT_FALSE(contentHashOf(dir / "missing.map"));
  EXPECT_FALSE(contentHashOf(dir.path));
  ASSERT_EQ(mkfifo((dir / "fifo.map").c_str(), 0600), 0);
  EXPECT_FALSE(contentHashOf(dir / "fifo.map"));  // never waits for a writer
}

// A sparse map is hashed where it holds data; the holes count by their place and length.
TEST(ContentHash, AHugeSparseMapIsHashedByItsDataAndItsHoles) {
  ScratchDir dir;
  constexpr uint64_t huge = 100ull << 30;
  const std::string head = "{\n\"classname\" \"worldspawn\"\n", tail = "\n}\n";
  struct Layout {
    std::vector<std::pair<uint64_t, std::string>> pieces;
    uint64_t size;
  };
  const Layout layouts[] = {
      {{{0, head}, {huge, tail}}, huge + tail.size()},
      {{{0, head}, {huge, "\n}}"}}, huge + tail.size()},              // a byte after the hole
      {{{0, head}, {huge + 4096, tail}}, huge + 4096 + tail.size()},  // a longer hole
      {{{0, head}}, huge},                                            // a hole to the end
      {{{huge, tail}}, huge + tail.size()},                           // a hole first
  };
  std::set<uint64_t> hashes;
  for (const Layout& layout : layouts) {
    if (!writeSparseFile(dir / "m.map", layout.pieces, layout.size)) {
      GTEST_SKIP() << "no sparse files here";
    }
    int asked = 0;
    const std::optional<uint64_t> hash = contentHashOf(dir / "m.map", [&] { return ++asked < 0; });
    ASSERT_TRUE(hash);
    EXPECT_LE(asked, 1) << "more reads than the data takes";
    EXPECT_EQ(contentHashOf(dir / "m.map"), hash);  // the same file, the same hash
    hashes.insert(*hash);
  }
  EXPECT_EQ(hashes.size(), std::size(layouts));
}

TEST(ContentHash, AStopAboutEveryMegabyteGivesUpTheHash) {
  ScratchDir dir;
  writeFile(dir / "m.map", std::string(3u << 20, 'x'));
  int asked = 0;
  EXPECT_EQ(contentHashOf(dir / "m.map", [&] { return ++asked > 0; }), std::nullopt);
  EXPECT_EQ(asked, 1);
  asked = 0;
  EXPECT_TRUE(contentHashOf(dir / "m.map", [&] { return ++asked < 0; }));
  EXPECT_GE(asked, 2);
  EXPECT_LE(asked, 4);
  // A map read at once is never asked about.
  writeFile(dir / "m.map", std::string(100'000, 'x'));
  asked = 0;
  EXPECT_TRUE(contentHashOf(dir / "m.map", [&] { return ++asked > 0; }));
  EXPECT_EQ(asked, 0);
}
