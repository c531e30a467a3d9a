#include "platform/files/content_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/files/data_extent.h"
#include "platform/files/open_file.h"

static constexpr uint64_t prime1 = 0x9E3779B185EBCA87ull;
static constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Full;

static uint64_t rotateLeft(uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

// Four lanes of words, so the multiplications of neighbouring words need not wait on each other.
struct HashState {
  uint64_t lanes[4] = {prime1, prime2, ~prime1, ~prime2};
  uint64_t length = 0;
};

static void mixWord(uint64_t& lane, uint64_t word) {
  lane = rotateLeft(lane ^ (word * prime2), 31) * prime1;
}

// bytes holds whole blocks of 32 bytes.
static void mixBlocks(HashState& state, const unsigned char* bytes, size_t size) {
  for (size_t at = 0; at < size; at += 32) {
    for (int lane = 0; lane < 4; ++lane) {
      uint64_t word;
      std::memcpy(&word, bytes + at + size_t(lane) * 8, 8);
      mixWord(state.lanes[lane], word);
    }
  }
  state.length += size;
}

static uint64_t finish(HashState& state, const unsigned char* tail, size_t size) {
  unsigned char block[32] = {};
  std::memcpy(block, tail, size);
  block[31] = static_cast<unsigned char>(size);  // a short tail differs from its zero padding
  mixBlocks(state, block, sizeof block);
  uint64_t hash = state.length - sizeof block + size;
  for (const uint64_t lane : state.lanes) hash = rotateLeft(hash ^ lane, 27) * prime1 + prime2;
  hash ^= hash >> 33;
  hash *= prime2;
  return hash ^ (hash >> 29);
}

// A hole stands for its length, in a block no run of data bytes gives alone.
static void mixHole(HashState& state, uint64_t length) {
  unsigned char block[32];
  std::memset(block, 0xff, sizeof block);
  std::memcpy(block, &length, sizeof length);
  mixBlocks(state, block, sizeof block);
}

// Mixes what is held in whole blocks and keeps the rest at the front.
static void mixHeld(HashState& state, unsigned char* buffer, size_t& held) {
  const size_t whole = held / 32 * 32;
  mixBlocks(state, buffer, whole);
  std::memmove(buffer, buffer + whole, held - whole);
  held -= whole;
}

// The hash of the open file, read where it holds data; empty on an error or a stop.
static std::optional<uint64_t> hashOfOpen(int fd, const std::function<bool()>& stopWanted) {
  static constexpr size_t bufferSize = 1 << 16;
  static constexpr uint64_t readsPerStopLook = 16;  // about a megabyte between two looks
  static thread_local unsigned char buffer[bufferSize];
  HashState state;
  size_t held = 0;
  uint64_t at = 0;
  DataExtent extent;
  for (uint64_t reads = 1;; ++reads) {
    if (at >= extent.end) {
      extent = dataExtentFrom(fd, at);
      if (extent.start > at) {
        mixHeld(state, buffer, held);
        mixHole(state, extent.start - at);
        at = extent.start;
      }
    }
    const size_t want = size_t(std::min<uint64_t>(bufferSize - held, extent.end - at));
    const int64_t got =
        want == 0 ? 0 : readBytesAt(fd, reinterpret_cast<char*>(buffer) + held, want, at);
    if (got < 0) return std::nullopt;
    if (got == 0) {
      const size_t whole = held / 32 * 32;
      mixBlocks(state, buffer, whole);
      return finish(state, buffer + whole, held - whole);
    }
    held += size_t(got);
    at += uint64_t(got);
    if (reads % readsPerStopLook == 0 && stopWanted && stopWanted()) return std::nullopt;
    if (held == bufferSize) mixHeld(state, buffer, held);
  }
}

std::optional<uint64_t> contentHashOf(const std::string& path,
                                      const std::function<bool()>& stopWanted) {
  // Non-blocking, so a FIFO put in a map's place cannot hold the program at the open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info;
  std::optional<uint64_t> hash;
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) hash = hashOfOpen(fd, stopWanted);
  close(fd);
  return hash;
}
