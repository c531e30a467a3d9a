// Any bytes through the text file reader: the line scan matches a plain split at LF, every read
// makes progress, lines never hold an LF, fields keep to their limits, and the in-memory field
// reader agrees with the file one.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "mapfile/text_file.h"

// The lines the line scan pattern (readLine, then atEnd) must give for these bytes.
static std::vector<std::string> referenceLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t lf = bytes.find('\n'); lf != std::string::npos; lf = bytes.find('\n', start)) {
    std::string line = bytes.substr(start, lf - start);
    for (int i = 0; i < 2 && !line.empty() && line.back() == '\r'; ++i) line.pop_back();
    lines.push_back(line);
    start = lf + 1;
  }
  if (start < bytes.size()) {
    std::string last = bytes.substr(start);
    if (last.back() == '\r') last.pop_back();
    lines.push_back(last);
  }
  if (lines.empty()) lines.push_back("");  // an empty file still yields one empty line
  return lines;
}

// Bytes consumed so far: what the descriptor has delivered less what waits in the buffer.
static uint64_t consumed(TextFile& file) {
  const off_t delivered = lseek(file.fd, 0, SEEK_CUR);
  return uint64_t(delivered) - (file.bufferEnd - file.bufferPos);
}

static void checkLineScan(const std::string& path, const std::string& bytes) {
  TextFile file = openInput(path);
  fuzzCheck(file.fd >= 0, "the scratch file opens");
  std::vector<std::string> lines;
  do {
    lines.push_back(readLine(file));
  } while (!atEnd(file) && lines.size() <= bytes.size() + 1);
  fuzzCheck(lines == referenceLines(bytes), "the line scan gives the lines split at LF");
  closeFile(file);
}

// One read of some kind, checked against what any read must do.
static void checkOneRead(TextFile& file, uint8_t op, size_t skip, uint64_t size) {
  const bool endBefore = atEnd(file);
  const uint64_t before = consumed(file);
  fuzzCheck(endBefore == (before == size), "atEnd is true exactly when every byte is consumed");
  switch (op % 4) {
    case 0: {
      const std::string line = readLine(file);
      fuzzCheck(line.find('\n') == std::string::npos, "a line never holds an LF");
      if (endBefore) fuzzCheck(line.empty(), "a line read at the end is empty");
      break;
    }
    case 1: {
      const std::string field = readToken(file);
      fuzzCheck(field.size() <= 4096, "a string field holds at most 4096 bytes");
      if (endBefore) fuzzCheck(field.empty(), "a field read at the end is empty");
      break;
    }
    case 2: {
      const uint32_t value = readUnsigned(file);
      if (endBefore) fuzzCheck(value == 0, "a number read at the end is 0");
      break;
    }
    case 3: {
      const std::string_view bytes = bufferedBytes(file);
      fuzzCheck(bytes.size() <= size - before, "buffered bytes are at most the unread rest");
      fuzzCheck(bytes.empty() == endBefore, "bytes are buffered while any is unread");
      skipBytes(file, bytes.empty() ? 0 : 1 + skip % bytes.size());
      break;
    }
  }
  if (!endBefore) fuzzCheck(consumed(file) > before, "every read consumes at least one byte");
}

static void checkMixedReads(const std::string& path, const std::vector<uint8_t>& ops,
                            uint64_t size) {
  TextFile file = openInput(path);
  for (size_t i = 0; i < ops.size(); ++i) checkOneRead(file, ops[i], ops.size() - i, size);
  closeFile(file);
}

// The typed-line field reader works on memory; it must cut the same field as the file reader.
static void checkFirstField(const std::string& path, const std::string& bytes) {
  TextFile file = openInput(path);
  const std::string fromFile = readToken(file);
  closeFile(file);
  fuzzCheck(firstField(bytes) == fromFile, "firstField agrees with readToken on a file");
}

// A line without LF that does not end in CR reads back as written.
static void checkRoundTrip(const std::string& path, std::string line) {
  std::erase(line, '\n');
  while (!line.empty() && line.back() == '\r') line.pop_back();
  TextFile out = openOutput(path);
  writeLine(out, line);
  fuzzCheck(closeFile(out), "a line is written whole");
  TextFile in = openInput(path);
  fuzzCheck(readLine(in) == line && atEnd(in), "a written line reads back unchanged");
  closeFile(in);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const bool nearBoundary = input.ConsumeBool();
  const size_t shortOfBoundary = input.ConsumeIntegralInRange<size_t>(0, 300);
  const char filler = input.ConsumeIntegral<char>();
  const std::vector<uint8_t> ops = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(0, 48));
  std::string bytes = input.ConsumeRemainingBytesAsString();
  if (nearBoundary) bytes.insert(0, readPiece - shortOfBoundary, filler);

  const std::string path = scratchDir() + "/input.txt";
  putBytes(path, bytes);
  checkLineScan(path, bytes);
  checkMixedReads(path, ops, bytes.size());
  checkFirstField(path, bytes);
  checkRoundTrip(path, bytes.size() < 4096 ? bytes : bytes.substr(bytes.size() - 4096));
  return 0;
}
