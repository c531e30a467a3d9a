#include "platform/screen/screenshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/files/output_file.h"
#include "platform/screen/text_screen.h"

static constexpr int headerSize = 54;
static constexpr int rowBytes = (3 * screenWidth + 3) / 4 * 4;  // padded to a multiple of 4
static constexpr int imageSize = rowBytes * screenHeight;
static constexpr int pixelsPerMetre = 2834;

static void put16(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value);
  at[1] = uint8_t(value >> 8);
}

static void put32(uint8_t* at, uint32_t value) {
  put16(at, value);
  put16(at + 2, value >> 16);
}

static void writeHeader(uint8_t* file) {
  file[0] = 'B';
  file[1] = 'M';
  put32(file + 2, headerSize + imageSize);
  put32(file + 10, headerSize);
  put32(file + 14, 40);
  put32(file + 18, screenWidth);
  put32(file + 22, screenHeight);  // positive: bottom row first
  put16(file + 26, 1);
  put16(file + 28, 24);
  put32(file + 34, imageSize);
  put32(file + 38, pixelsPerMetre);
  put32(file + 42, pixelsPerMetre);
}

// The whole file in memory, so the screen lock is held only while the page is read.
static bool encodeWorkPage(std::vector<uint8_t>& file) {
  file.assign(headerSize + imageSize, 0);
  writeHeader(file.data());
  std::lock_guard<std::mutex> hold(screenLock());
  if (!screen.pagesMade) return false;
  const std::vector<uint32_t>& page = pagePixelsLocked(screen.workPage);
  uint8_t* out = file.data() + headerSize;
  for (int y = screenHeight - 1; y >= 0; --y, out += rowBytes) {
    const uint32_t* pixel = page.data() + y * screenWidth;
    for (int x = 0; x < screenWidth; ++x) {
      out[3 * x] = uint8_t(pixel[x]);
      out[3 * x + 1] = uint8_t(pixel[x] >> 8);
      out[3 * x + 2] = uint8_t(pixel[x] >> 16);
    }
  }
  return true;
}

void saveScreenshot(const std::string& path) {
  std::vector<uint8_t> file;
  if (!encodeWorkPage(file)) return;
  // A link named like the picture is replaced by the picture, its target left as it was.
  const int fd = openEmptyOutput(path, LinkAtName::Replace);
  if (fd < 0) return;
  size_t done = 0;
  while (done < file.size()) {
    const ssize_t written = ::write(fd, file.data() + done, file.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // what was written stays; nothing is reported
    done += size_t(written);
  }
  ::close(fd);
}
