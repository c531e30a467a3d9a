#include "platform/files/content_hash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Fills the buffer unless the file ends first; the count read, or -1 on an error.
static ssize_t readFull(int fd, unsigned char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, buffer + got, size - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    got += size_t(n);
  }
  return ssize_t(got);
}

std::optional<uint64_t> contentHashOf(const std::string& path) {
  // Non-blocking, so a FIFO put in a map's place cannot hold the program at the open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return std::nullopt;
  }
  static thread_local unsigned char buffer[1 << 16];
  HashState state;
  std::optional<uint64_t> hash;
  for (;;) {
    const ssize_t got = readFull(fd, buffer, sizeof buffer);
    if (got < 0) break;
    const size_t whole = size_t(got) / 32 * 32;
    mixBlocks(state, buffer, whole);
    if (size_t(got) < sizeof buffer) {
      hash = finish(state, buffer + whole, size_t(got) - whole);
      break;
    }
  }
  close(fd);
  return hash;
}
