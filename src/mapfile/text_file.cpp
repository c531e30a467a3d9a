/*
 * Reads and writes regular files through one buffer per TextFile, and cuts their text into lines,
 * comma-delimited fields and 32-bit numbers. Input passes from refill through peekByte and
 * takeByte to readField, whose text unsignedOfField turns into a number; readLineUpTo and
 * bufferedBytes work on the buffer directly. Output gathers in the same buffer until flushPending
 * writes it out. A failed read ends the data, and a failed write sets writeFailed, which stays set
 * until the file is closed; callers learn of it from closeFile, flushOutput or flushToDisk.
 */
#include "mapfile/text_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/files/open_file.h"
#include "platform/files/output_file.h"

// Fewer reads than 64 KB, yet on the heap and in a core's cache with the page it is copied from
// (128 KB and more comes from mmap and copies three times slower here).
constexpr size_t bufferSize = 96 * 1024;
constexpr size_t stringFieldLimit = 4096;
constexpr size_t numberFieldLimit = 67;
constexpr uint64_t maxUnsigned = 4294967295u;

static void resetState(TextFile& file) {
  file.fd = -1;
  file.writeFailed = false;
  file.buffer.clear();
  file.bufferPos = 0;
  file.bufferEnd = 0;
  file.endOfData = false;
}

// Keeps only regular files; reads and writes then block as usual.
static TextFile adopt(int fd, const std::string& path, bool forOutput) {
  TextFile file;
  file.path = path;
  file.forOutput = forOutput;
  // A file turned away here keeps fd at -1 and an empty buffer, which the other functions take as
  // not open.
  if (!keepIfRegular(fd)) return file;
  file.fd = fd;
  file.buffer.resize(bufferSize);
  return file;
}

static TextFile openRegularInput(int dirFd, const std::string& path, bool followLast) {
  return adopt(openForReadingAt(dirFd, path, followLast), path, false);
}

static void flushPending(TextFile& file) {
  if (file.fd < 0 || !file.forOutput || file.bufferEnd == 0) return;
  if (!file.writeFailed && !writeAllBytes(file.fd, file.buffer.data(), file.bufferEnd)) {
    file.writeFailed = true;
  }
  // Pending bytes are dropped even when the write failed, so the buffer has room again and
  // writeFailed alone records the loss.
  file.bufferEnd = 0;
}

// True when an unread byte is buffered afterwards.
static bool refill(TextFile& file) {
  if (file.bufferPos < file.bufferEnd) return true;
  if (file.fd < 0 || file.forOutput || file.endOfData) return false;
  file.bufferPos = 0;
  file.bufferEnd = 0;
  const int64_t got = readSomeBytes(file.fd, file.buffer.data(), file.buffer.size());
  if (got <= 0) {
    file.endOfData = true;  // a read error ends the data like the end of the file
    return false;
  }
  file.bufferEnd = static_cast<size_t>(got);
  return true;
}

// The next unread byte, or -1 at the end of the data.
static int peekByte(TextFile& file) {
  if (!refill(file)) return -1;
  return static_cast<unsigned char>(file.buffer[file.bufferPos]);
}

static void takeByte(TextFile& file) {
  ++file.bufferPos;
}

static bool isBlank(int c) {
  return c == ' ' || c == '\t';
}

static bool isLineEnd(int c) {
  return c == '\n' || c == '\r';
}

static void skipBlanks(TextFile& file) {
  while (isBlank(peekByte(file))) takeByte(file);
}

// Consumes an LF, a CR LF pair or a lone CR; the next byte must be one of them.
static void consumeLineEnd(TextFile& file) {
  const int first = peekByte(file);
  takeByte(file);
  // peekByte may refill here, so a CR LF pair split between two reads still counts as one line
  // end.
  if (first == '\r' && peekByte(file) == '\n') takeByte(file);
}

// What follows a field cut off at a closing quote, a blank or the limit: at most one separator.
static void consumeFieldTail(TextFile& file) {
  skipBlanks(file);
  const int c = peekByte(file);
  if (c == ',') {
    takeByte(file);
  } else if (isLineEnd(c)) {
    consumeLineEnd(file);
  }
}

// Takes one field and at most one separator after it. As a string, a b,c gives a b, because blanks
// end only number fields, and "a,b",c gives a,b with its comma kept. As a number, "12"34 gives
// 1234. An empty field or the end of the data gives an empty string.
static std::string readField(TextFile& file, bool numberField) {
  const size_t limit = numberField ? numberFieldLimit : stringFieldLimit;
  std::string field;
  skipBlanks(file);
  bool quoted = false;
  if (peekByte(file) == '"') {
    takeByte(file);
    quoted = true;
  }
  for (int c = peekByte(file); c >= 0; c = peekByte(file)) {
    // Tested before the quotes: a line end closes even a quoted field, so a missing closing quote
    // cannot swallow the lines after it.
    if (isLineEnd(c)) {
      consumeLineEnd(file);
      return field;
    }
    if (quoted && c == '"') {
      takeByte(file);
      quoted = false;
      if (numberField) continue;  // a number goes on after its quoted stretch
      break;
    }
    if (!quoted && c == ',') {
      takeByte(file);
      return field;
    }
    if (!quoted && numberField && isBlank(c)) break;
    // The byte that did not fit stays unread and is left to the next field.
    if (field.size() >= limit) break;
    field.push_back(static_cast<char>(c));
    takeByte(file);
  }
  consumeFieldTail(file);
  return field;
}

// Input data held in memory, so typed text is cut by the same field reader as files.
static TextFile memorySource(const std::string& text) {
  TextFile source;
  source.buffer.assign(text.begin(), text.end());
  source.bufferEnd = source.buffer.size();
  // With fd at -1 and the data marked as ended, refill serves these bytes and never reads from a
  // descriptor.
  source.endOfData = true;
  return source;
}

static bool isDigitOfBase(char c, int base, int& digit) {
  if (c >= '0' && c <= '9') {
    digit = c - '0';
  } else if (c >= 'a' && c <= 'f') {
    digit = c - 'a' + 10;
  } else if (c >= 'A' && c <= 'F') {
    digit = c - 'A' + 10;
  } else {
    return false;
  }
  return digit < base;
}

// Digits of a base from pos on, saturating above the 32-bit range.
static uint64_t saturatingDigits(const std::string& text, size_t pos, int base) {
  uint64_t value = 0;
  int digit = 0;
  for (; pos < text.size() && isDigitOfBase(text[pos], base, digit); ++pos) {
    // Capping at 4294967296 in each step keeps the next product far inside 64 bits, however many
    // digits follow.
    value = std::min(value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit),
                     maxUnsigned + 1);
  }
  return std::min(value, maxUnsigned);
}

static bool isExponentLetter(char c) {
  return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

static bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal fraction with optional exponent, rounded to nearest, low 32 bits kept.
static uint32_t fractionValue(const std::string& text, size_t pos) {
  bool negative = false;
  // from_chars accepts no leading plus, so the sign is kept apart and applied to the result.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  std::string number;  // normalised for from_chars: digits, point, digits, e, sign, digits
  bool anyDigit = false;
  for (; pos < text.size() && isDigit(text[pos]); ++pos) {
    number += text[pos];
    anyDigit = true;
  }
  if (pos < text.size() && text[pos] == '.') {
    number += '.';
    for (++pos; pos < text.size() && isDigit(text[pos]); ++pos) {
      number += text[pos];
      anyDigit = true;
    }
  }
  if (!anyDigit) return 0;
  if (pos < text.size() && isExponentLetter(text[pos])) {
    std::string exponent;
    size_t next = pos + 1;
    if (next < text.size() && (text[next] == '+' || text[next] == '-')) {
      exponent += text[next];
      ++next;
    }
    const size_t firstDigit = next;
    for (; next < text.size() && isDigit(text[next]); ++next) exponent += text[next];
    if (next > firstDigit) number += 'e' + exponent;  // a letter without digits means e0
  }
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  // A value out of range, as in 1E400, gives 0 rather than the largest number.
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  double whole = std::nearbyint(negative ? -value : value);
  // fmod keeps the sign, so a negative remainder is lifted by 4294967296 into range: -2 becomes
  // 4294967294. Converting a double outside the range of uint32_t would be undefined.
  whole = std::fmod(whole, 4294967296.0);
  if (whole < 0) whole += 4294967296.0;
  return static_cast<uint32_t>(whole);
}

TextFile::TextFile(TextFile&& other) noexcept
    : path(std::move(other.path)),
      fd(other.fd),
      forOutput(other.forOutput),
      writeFailed(other.writeFailed),
      buffer(std::move(other.buffer)),
      bufferPos(other.bufferPos),
      bufferEnd(other.bufferEnd),
      endOfData(other.endOfData) {
  // The descriptor now has one owner; without this both destructors would close it.
  resetState(other);
}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this == &other) return *this;
  // Writes out what this file still has pending before its descriptor is replaced. The result is
  // not passed on, so a caller who needs it calls closeFile first.
  closeFile(*this);
  path = std::move(other.path);
  fd = other.fd;
  forOutput = other.forOutput;
  writeFailed = other.writeFailed;
  buffer = std::move(other.buffer);
  bufferPos = other.bufferPos;
  bufferEnd = other.bufferEnd;
  endOfData = other.endOfData;
  resetState(other);
  return *this;
}

TextFile::~TextFile() {
  closeFile(*this);
}

TextFile openInput(const std::string& path) {
  return openRegularInput(workingDirFd, path, true);
}

TextFile openInputAt(int dirFd, const std::string& name) {
  return openRegularInput(dirFd, name, true);
}

TextFile openInputNoLink(const std::string& path) {
  return openRegularInput(workingDirFd, path, false);
}

TextFile openOutput(const std::string& path) {
  return openOutputAt(workingDirFd, path);
}

TextFile openInputAt(int dirFd, const std::string& name, bool followLink) {
  // workingDirFd is let through by name because it may itself be negative; other negative values
  // mean that no directory is open.
  if (dirFd < 0 && dirFd != workingDirFd) return TextFile{};
  return openRegularInput(dirFd, name, followLink);
}

TextFile openOutputAt(int dirFd, const std::string& name) {
  if (dirFd < 0 && dirFd != workingDirFd) return TextFile{};
  return adopt(openEmptyOutputAt(dirFd, name, LinkAtName::Refuse), name, true);
}

TextFile inputOn(int fd, const std::string& path) {
  return adopt(fd, path, false);
}

TextFile outputOn(int fd, const std::string& path) {
  return adopt(fd, path, true);
}

// A file that is not open gives false, so a second call does not repeat the result of the first.
bool closeFile(TextFile& file) {
  if (file.fd < 0) {
    resetState(file);
    return false;
  }
  flushPending(file);
  // A failed close can be the first sign of lost data (delayed write errors).
  if (!closeDescriptor(file.fd) && file.forOutput) file.writeFailed = true;
  const bool written = !file.writeFailed;
  resetState(file);
  return written;
}

bool flushOutput(TextFile& file) {
  if (file.fd < 0) return false;
  flushPending(file);
  return !file.writeFailed;
}

bool flushToDisk(TextFile& file) {
  if (file.fd < 0) return false;
  flushPending(file);
  if (!syncToDisk(file.fd)) file.writeFailed = true;
  return !file.writeFailed;
}

bool atEnd(TextFile& file) {
  return !refill(file);
}

// Only an LF ends a line here, while readField also takes a lone CR. With most at 3, abc CR LF
// loses its CR and gives true, while abcd LF is consumed and gives false. At the end of the data
// the line is empty and the result true, so only atEnd tells an empty line from none. most must
// not exceed SIZE_MAX - 2, or the sum below wraps.
bool readLineUpTo(TextFile& file, size_t most, std::string& line) {
  line.clear();
  while (refill(file)) {
    const char* start = file.buffer.data() + file.bufferPos;
    const size_t size = file.bufferEnd - file.bufferPos;
    // Two more bytes than allowed: the CRs a line end may bring before its LF.
    const size_t room = most + 2 - line.size();
    const void* lf = std::memchr(start, '\n', std::min(size, room));
    if (lf == nullptr) {
      const size_t taken = std::min(size, room);
      line.append(start, taken);
      file.bufferPos += taken;
      // The rest of the line is still unread, so the next read goes on in the middle of it.
      if (line.size() >= most + 2) return false;
      continue;
    }
    const size_t length = static_cast<size_t>(static_cast<const char*>(lf) - start);
    line.append(start, length);
    file.bufferPos += length + 1;
    for (int dropped = 0; dropped < 2 && !line.empty() && line.back() == '\r'; ++dropped) {
      line.pop_back();
    }
    return line.size() <= most;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.size() <= most;
}

std::string readLine(TextFile& file) {
  std::string line;
  readLineUpTo(file, SIZE_MAX - 2, line);  // no bound: the whole line, however long
  return line;
}

std::string readToken(TextFile& file) {
  return readField(file, false);
}

uint32_t readUnsigned(TextFile& file) {
  return unsignedOfField(readField(file, true));
}

void writeBytes(TextFile& file, std::string_view bytes) {
  if (file.fd < 0 || !file.forOutput || file.writeFailed) return;
  if (file.bufferEnd + bytes.size() > file.buffer.size()) flushPending(file);
  // A piece as large as the buffer goes straight to the file. Nothing is pending by then, since
  // such a piece fits beside no pending byte and so caused the flush above; the order of the bytes
  // holds.
  if (bytes.size() >= file.buffer.size()) {
    if (!file.writeFailed && !writeAllBytes(file.fd, bytes.data(), bytes.size())) {
      file.writeFailed = true;
    }
    return;
  }
  std::memcpy(file.buffer.data() + file.bufferEnd, bytes.data(), bytes.size());
  file.bufferEnd += bytes.size();
}

void writeGathered(TextFile& file, const std::vector<std::string_view>& pieces) {
  if (file.fd < 0 || !file.forOutput || file.writeFailed) return;
  // The pieces bypass the buffer, so earlier bytes must leave it first to stay ahead of them.
  flushPending(file);
  if (!file.writeFailed && !writeAllGathered(file.fd, pieces)) file.writeFailed = true;
}

void writeLine(TextFile& file, std::string_view line) {
  writeBytes(file, line);
  writeBytes(file, "\r\n");
}

void writeUnsigned(TextFile& file, uint32_t value) {
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  writeLine(file, std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

std::string_view bufferedBytes(TextFile& file) {
  if (!refill(file)) return {};
  return std::string_view(file.buffer.data() + file.bufferPos, file.bufferEnd - file.bufferPos);
}

void skipBytes(TextFile& file, size_t count) {
  file.bufferPos += std::min(count, file.bufferEnd - file.bufferPos);
}

std::string firstField(const std::string& line) {
  TextFile source = memorySource(line);
  return readToken(source);
}

// &H1F gives 31, &B101 gives 5, &O17 and &17 both give 15, 12abc gives 12, -1 wraps to 4294967295,
// and 4294967296 saturates to 4294967295. An empty field gives 0.
uint32_t unsignedOfField(const std::string& field) {
  size_t pos = field.find_first_not_of(' ');
  if (pos == std::string::npos) return 0;
  // Tested before the fraction letters, since D and E are digits in a hexadecimal field.
  if (field[pos] == '&') {
    ++pos;
    const char letter = pos < field.size() ? field[pos] : '\0';
    int base = 8;
    if (letter == 'H' || letter == 'h') {
      base = 16;
    } else if (letter == 'B' || letter == 'b') {
      base = 2;
    }
    // Steps over the base letter; without one, as in &17, the octal digits start right here.
    if (base != 8 || letter == 'O' || letter == 'o') ++pos;
    return static_cast<uint32_t>(saturatingDigits(field, pos, base));
  }
  if (field.find_first_of(".EeDd", pos) != std::string::npos) return fractionValue(field, pos);
  bool negative = false;
  if (pos < field.size() && (field[pos] == '+' || field[pos] == '-')) {
    negative = field[pos] == '-';
    ++pos;
  }
  const auto value = static_cast<uint32_t>(saturatingDigits(field, pos, 10));
  return negative ? 0u - value : value;
}
