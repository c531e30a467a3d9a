#include "platform/listing/kept_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/files/held_dir.h"
#include "platform/listing/file_listing.h"
#include "testing/file_calls.h"
#include "testing/fresh_listing.h"
#include "testing/fuse_share.h"
#include "testing/key_wait.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"

static constexpr HiddenFiles noHidden = HiddenFiles::Skip;

struct KeptListingTest : testing::Test {
  ScratchDir scratch;
  std::string dir = scratch.path + "/";
  KeptListing listing;
  const FileCallCount calls;  // every directory's reads: a test may read two

  std::vector<std::string> kept() {
    refreshListing(listing, dir, "*.map", noHidden);
    std::vector<std::string> names;
    for (size_t i = 0; i < listedCountOf(listing); ++i) {
      names.emplace_back(listedNameAt(listing, i));
    }
    return names;
  }
  // What a listing read afresh gives.
  std::vector<std::string> fresh() { return freshListing(dir + "*.map", noHidden); }
};

TEST_F(KeptListingTest, SameNamesInTheSameOrderAsAFreshListing) {
  for (const char* name : {"b.map", "A.map", "a.map", "hole10.map", "hole9.map", "Hole1.MAP",
                           ".hidden.map", "b.sol", "c.map.bak", "hole1-.map"}) {
    writeFile(dir + name, "x");
  }
  mkdir((dir + "folder.map").c_str(), 0755);
  ASSERT_EQ(symlink("nowhere", (dir + "dangling.map").c_str()), 0);
  EXPECT_EQ(kept(), fresh());
  EXPECT_EQ(kept().size(), 7u);
}

TEST_F(KeptListingTest, MapsMadeRemovedOrRenamedElsewhereShowInTheNextRefreshWithoutAWholeRead) {
  writeFile(dir + "hole1.map", "x");
  writeFile(dir + "hole3.map", "x");
  EXPECT_EQ(kept(), fresh());
  writeFile(dir + "hole2.map", "x");
  EXPECT_EQ(kept(), (std::vector<std::string>{"hole1.map", "hole2.map", "hole3.map"}));
  ASSERT_EQ(std::rename((dir + "hole1.map").c_str(), (dir + "hole4.map").c_str()), 0);
  EXPECT_EQ(kept(), (std::vector<std::string>{"hole2.map", "hole3.map", "hole4.map"}));
  ASSERT_EQ(unlink((dir + "hole3.map").c_str()), 0);
  writeFile(dir + "hole2.sol", "compiled");  // not a map: the listing stays as it is
  EXPECT_EQ(kept(), (std::vector<std::string>{"hole2.map", "hole4.map"}));
  EXPECT_EQ(calls.directoryReads(), 1u);
  // A name without the prefix all the others share changes how they are keyed: read whole.
  writeFile(dir + "a.map", "x");
  EXPECT_EQ(kept(), (std::vector<std::string>{"a.map", "hole2.map", "hole4.map"}));
  EXPECT_EQ(calls.directoryReads(), 2u);
}

TEST_F(KeptListingTest, AnUnchangedDirectoryIsNotReadAgain) {
  writeFile(dir + "hole1.map", "x");
  kept();
  kept();
  kept();
  EXPECT_EQ(calls.directoryReads(), 1u);
}

TEST_F(KeptListingTest, ANewDirectoryOrOneSwappedInIsReadWhole) {
  ScratchDir other;
  writeFile(other / "elsewhere.map", "x");
  writeFile(dir + "here.map", "x");
  EXPECT_EQ(kept(), (std::vector<std::string>{"here.map"}));
  refreshListing(listing, other.path + "/", "*.map", noHidden);
  EXPECT_EQ(std::string(listedNameAt(listing, 0)), "elsewhere.map");
  EXPECT_EQ(calls.directoryReads(), 2u);
  // The same path, now another directory: no event in the old one says so.
  EXPECT_EQ(kept(), (std::vector<std::string>{"here.map"}));
  const std::string moved = scratch.path + ".moved";
  ASSERT_EQ(std::rename(scratch.path.c_str(), moved.c_str()), 0);
  ASSERT_EQ(std::rename(other.path.c_str(), scratch.path.c_str()), 0);
  EXPECT_EQ(kept(), (std::vector<std::string>{"elsewhere.map"}));
  ASSERT_EQ(std::rename(scratch.path.c_str(), other.path.c_str()), 0);
  ASSERT_EQ(std::rename(moved.c_str(), scratch.path.c_str()), 0);
}

TEST_F(KeptListingTest, LinksAreFollowedAfreshEveryTime) {
  ScratchDir targets;
  writeFile(targets / "real.map", "x");
  ASSERT_EQ(symlink((targets / "real.map").c_str(), (dir + "link.map").c_str()), 0);
  EXPECT_EQ(kept(), (std::vector<std::string>{"link.map"}));
  ASSERT_EQ(unlink((targets / "real.map").c_str()), 0);  // nothing happens in dir itself
  EXPECT_EQ(kept(), std::vector<std::string>{});
}

// The generation vouches for what was read of the entries: it stays only while no entry
// changed, a rewrite or a new time included.
TEST_F(KeptListingTest, TheGenerationStaysOnlyWhileNoEntryChanged) {
  writeFile(dir + "hole1.map", "x");
  writeFile(dir + "hole1.sol", "x");
  kept();
  uint64_t generation = listing.generation;
  kept();
  EXPECT_EQ(listing.generation, generation);
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"a compiled file rewritten", [&] { writeFile(dir + "hole1.sol", "y"); }},
      {"a map's time set", [&] { setFileTime(dir + "hole1.map", 1000000000); }},
      {"a compiled file removed", [&] { ASSERT_EQ(unlink((dir + "hole1.sol").c_str()), 0); }},
      {"a map made", [&] { writeFile(dir + "hole2.map", "x"); }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    kept();
    EXPECT_NE(listing.generation, generation);
    generation = listing.generation;
    kept();
    EXPECT_EQ(listing.generation, generation);
  }
}

// Random makes, removals, renames and case changes, each checked against a fresh listing.
TEST_F(KeptListingTest, FollowsEveryChangeLikeAFreshListing) {
  std::mt19937 random(13);
  const char* const stems[] = {"hole", "Hole", "HOLE", "level", "a", "hole1", "hole1 ", "h"};
  auto randomName = [&] {
    std::string name = stems[random() % std::size(stems)];
    name += std::to_string(random() % 30);
    const char* const endings[] = {".map", ".MAP", ".sol", ".map.bak"};
    return name + endings[random() % std::size(endings)];
  };
  for (int step = 0; step < 300; ++step) {
    const std::string name = randomName();
    switch (random() % 4) {
      case 0:
      case 1:
        writeFile(dir + name, "x");
        break;
      case 2:
        unlink((dir + name).c_str());
        break;
      case 3:
        std::rename((dir + name).c_str(), (dir + randomName()).c_str());
        break;
    }
    if (step % 3 == 0) {
      ASSERT_EQ(kept(), fresh()) << "after step " << step;
    }
  }
  EXPECT_LT(calls.directoryReads(), 10u);
}

// More names behind one prefix than are sorted at once (16,384), in every letter case, some ending
// where the others go on: sorted piece by piece, the listing is still the order of a fresh one.
TEST_F(KeptListingTest, ManyNamesBehindOnePrefixSortLikeAFreshListing) {
  std::mt19937 random(7);
  const char* const stems[] = {"xab", "XAB", "xAb", "xab-", "xab_", "xa", "x"};
  for (int i = 0; i < 24000; ++i) {
    writeFile(dir + stems[random() % std::size(stems)] + std::to_string(random() % 100000) + ".map",
              "");
  }
  for (const char* name : {"x.map", "X.MAP", "xab.map", "XAB.map", "xa.map", "xab1.map"}) {
    writeFile(dir + name, "");
  }
  EXPECT_EQ(kept(), fresh());
}

TEST_F(KeptListingTest, NamesBeginningWithAPrefixLetterCaseAside) {
  for (const char* name : {"ab.map", "AB2.map", "abc.map", "b.map", "a.map", "Ab-.map"}) {
    writeFile(dir + name, "x");
  }
  kept();
  auto namesFrom = [&](const std::string& prefix) {
    const auto [first, last] = namesBeginningWith(listing, prefix);
    std::vector<std::string> names;
    for (size_t i = first; i < last; ++i) names.emplace_back(listedNameAt(listing, i));
    return names;
  };
  EXPECT_EQ(namesFrom("ab"), (std::vector<std::string>{"Ab-.map", "ab.map", "AB2.map", "abc.map"}));
  EXPECT_EQ(namesFrom("aB2"), (std::vector<std::string>{"AB2.map"}));
  EXPECT_EQ(namesFrom(""), kept());
  EXPECT_EQ(namesFrom("c"), std::vector<std::string>{});
  EXPECT_EQ(namesFrom("abc.map"), (std::vector<std::string>{"abc.map"}));
  EXPECT_EQ(namesFrom("abc.mapx"), std::vector<std::string>{});
}

TEST_F(KeptListingTest, AMissingDirectoryListsNothingAndIsTriedAgain) {
  refreshListing(listing, dir + "absent/", "*.map", noHidden);
  EXPECT_EQ(listedCountOf(listing), 0u);
  mkdir((dir + "absent").c_str(), 0755);
  writeFile(dir + "absent/hole.map", "x");
  refreshListing(listing, dir + "absent/", "*.map", noHidden);
  EXPECT_EQ(listedCountOf(listing), 1u);
}

// Another machine's changes to a share bring no events; the directory's times tell of them.
TEST(KeptListingShareTest, MapsMadeOrRemovedUnderneathAShareShowInTheNextRefresh) {
  FuseShare share;
  SKIP_WITHOUT_FUSE(share);
  const std::string dir = share.mount.path + "/";
  KeptListing listing;
  const FileCallCount calls(dir);
  auto kept = [&] {
    refreshListing(listing, dir, "*.map", noHidden);
    std::vector<std::string> names;
    for (size_t i = 0; i < listedCountOf(listing); ++i) {
      names.emplace_back(listedNameAt(listing, i));
    }
    return names;
  };
  writeFile(share.source / "hole1.map", "x");
  EXPECT_EQ(kept(), (std::vector<std::string>{"hole1.map"}));
  EXPECT_EQ(kept(), (std::vector<std::string>{"hole1.map"}));
  EXPECT_EQ(calls.directoryReads(), 1u);  // unchanged: not read again
  writeFile(share.source / "hole2.map", "x");
  EXPECT_EQ(kept(), (std::vector<std::string>{"hole1.map", "hole2.map"}));
  ASSERT_EQ(unlink((share.source / "hole1.map").c_str()), 0);
  EXPECT_EQ(kept(), (std::vector<std::string>{"hole2.map"}));
  ASSERT_EQ(std::rename((share.source / "hole2.map").c_str(), (share.source / "hole3.map").c_str()),
            0);
  EXPECT_EQ(kept(), (std::vector<std::string>{"hole3.map"}));
  // Its entries may have changed without an event: nothing read of them is vouched for.
  const uint64_t generation = listing.generation;
  kept();
  EXPECT_NE(listing.generation, generation);
  dropListing(listing);
}
// A pass holds the directory before it refreshes the listing: a directory that came or went in
// between is read again by the next pass, which the listing asks for, since no event is left.
TEST(KeptListingHeldTest, ADirectorySwappedBetweenTheHoldAndTheWatchBringsAnotherPass) {
  ScratchDir scratch, other;
  const std::string levels = scratch / "levels", dir = levels + "/";
  writeFile(other / "x.map", "x");
  KeptListing listing;
  clearKeyQueue();
  const HeldDir missing = holdDirectory(dir);
  ASSERT_EQ(symlink(other.path.c_str(), levels.c_str()), 0);
  refreshListing(listing, missing, dir, "*.map", noHidden);
  EXPECT_EQ(listedCountOf(listing), 0u);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  refreshListing(listing, dir, "*.map", noHidden);
  EXPECT_EQ(listedCountOf(listing), 1u);
  // Held as it is, the directory asks for no pass of its own.
  refreshListing(listing, holdDirectory(dir), dir, "*.map", noHidden);
  EXPECT_EQ(keyWaitWithin(std::chrono::milliseconds(300)), notWoken);
  const HeldDir before = holdDirectory(dir);
  ASSERT_EQ(unlink(levels.c_str()), 0);
  ASSERT_EQ(mkdir(levels.c_str(), 0755), 0);
  refreshListing(listing, before, dir, "*.map", noHidden);
  EXPECT_EQ(keyWaitWithin(std::chrono::seconds(5)), Key());
  refreshListing(listing, dir, "*.map", noHidden);
  EXPECT_EQ(listedCountOf(listing), 0u);
  dropListing(listing);
  clearKeyQueue();
}
