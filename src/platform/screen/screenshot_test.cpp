/*
 * Saves screenshots from a headless screen into a scratch directory and checks the files byte by
 * byte. Tests change cells or the band directly, call saveScreenshot, then read the picture back
 * at offsets worked out from a 54-byte header and 2400-byte rows. The rest aim it at paths that
 * cannot take a picture; since it returns nothing, they look at the file system or at how a child
 * process ended.
 */
#include "platform/screen/screenshot.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/screen/text_screen.h"
#include "testing/child_process.h"
#include "testing/headless_screen.h"
#include "testing/scratch_dir.h"
#include "testing/test_files.h"
#include "testing/window_headless.h"

static uint32_t le32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Goes from the highest byte down. The cast to uint8_t keeps bytes from 0x80 up from being
  // sign-extended over the higher ones.
  for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes[at + size_t(i)]);
  return value;
}

struct ScreenshotTest : ::testing::Test {
  HeadlessScreen headless;
  ScratchDir scratch;
  // dir and shot are built from the members above them, so the declaration order matters.
  std::string dir = scratch.path;
  std::string shot = dir + "/shot.bmp";

  void SetUp() override {
    ASSERT_TRUE(headless.opened);
    ASSERT_FALSE(scratch.path.empty());
  }

  // The cell at row, column (from 1) all one colour.
  static void paintCell(int row, int column, uint32_t color) {
    // With foreground equal to background the glyph makes no difference.
    screen.pages[screen.workPage].cells[(row - 1) * textColumns + column - 1] = Cell{color, color};
  }
};

TEST_F(ScreenshotTest, BlackPageGivesTheExactHeaderAndZeroPixels) {
  saveScreenshot(shot);
  const std::string file = readFile(shot);
  // 54 header bytes and 600 rows of 800 * 3 = 2400 bytes; 2400 is a multiple of 4, so the rows
  // have no padding.
  ASSERT_EQ(file.size(), 1440054u);
  EXPECT_EQ(file.substr(0, 2), "BM");
  // Offset 26 covers two 16-bit fields at once: 1 in the low half and 24 in the high half.
  const std::pair<size_t, uint32_t> fields[] = {
      {2, 1440054}, {6, 0},        {10, 54},   {14, 40},   {18, 800}, {22, 600}, {26, 1 | 24 << 16},
      {30, 0},      {34, 1440000}, {38, 2834}, {42, 2834}, {46, 0},   {50, 0},
  };
  for (auto [offset, value] : fields) EXPECT_EQ(le32(file, offset), value) << "offset " << offset;
  EXPECT_EQ(file.find_first_not_of('\0', 54), std::string::npos);
}

TEST_F(ScreenshotTest, RowsAreStoredBottomUpAsBlueGreenRed) {
  paintCell(1, 1, colorWhite);
  paintCell(1, 2, colorCyan);
  screen.pages[screen.workPage].band = 0x00123456;  // alpha is not written
  paintCell(19, 1, colorLightRed);                  // pixel rows 288 to 303
  saveScreenshot(shot);
  const std::string file = readFile(shot);
  ASSERT_EQ(file.size(), 1440054u);
  // The top pixel row is stored last, behind 599 others.
  const size_t top = 54 + 599 * 2400;
  // Pixel 7 is the last of the white cell and pixel 8 the first of the cyan one.
  EXPECT_EQ(file.substr(top + 7 * 3, 6), std::string("\xFF\xFF\xFF\xFF\xFF\x00", 6));
  EXPECT_EQ(file.substr(54 + 799 * 3, 3), "\x56\x34\x12");
  // Stored row 299 is screen row 600 - 1 - 299 = 300, inside the painted cell.
  EXPECT_EQ(file.substr(54 + 299 * 2400 + 6, 3), "\x60\x60\xFF");
  EXPECT_EQ(file.substr(54 + 299 * 2400 + 8 * 3, 3), std::string("\0\0\0", 3));
}

TEST_F(ScreenshotTest, SavesTheWorkPageAndReplacesAnOldFile) {
  // Longer than a picture, so leftover old bytes would show in the size.
  writeFile(shot, std::string(2000000, 'x'));
  setPages(1, 0);
  screen.pages[1].band = colorWhite;  // page 1 only
  saveScreenshot(shot);
  const std::string file = readFile(shot);
  ASSERT_EQ(file.size(), 1440054u);
  EXPECT_EQ(file.substr(54, 3), "\xFF\xFF\xFF");
  EXPECT_EQ(pagePixels(0)[599 * screenWidth], colorBlack);
}

TEST_F(ScreenshotTest, FailuresStopQuietly) {
  saveScreenshot(dir + "/missing/shot.bmp");
  EXPECT_FALSE(std::filesystem::exists(dir + "/missing"));
  saveScreenshot("/dev/full");  // every write fails
  saveScreenshot("");
}

TEST_F(ScreenshotTest, AFifoOfTheNameNeverBlocks) {
  ASSERT_EQ(mkfifo(shot.c_str(), 0644), 0);
  // The alarm ends only the child, and WIFEXITED is then false.
  const int status = childStatus([&] {
    alarm(20);  // a blocked open would hang the test run instead of failing it
    saveScreenshot(shot);
    return 0;
  });
  EXPECT_TRUE(WIFEXITED(status)) << "saveScreenshot blocked on a FIFO";
  struct stat info;
  ASSERT_EQ(lstat(shot.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(ScreenshotTest, ReadOnlyDirectoryGetsNoFile) {
  // Mode bits do not stop root, hence the child under another user.
  ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  const int status = childStatus(
      [&] {
        saveScreenshot(shot);
        return 0;
      },
      ChildUser::nobody);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(std::filesystem::exists(shot));
}
